// The session's site rows: built from the library, merged with the application's stored choices, counted.
#include "app/Session.h"
#include "workspace/FileErrors.h"

namespace postrix {
namespace {

// Applies the application's stored choices to freshly built rows and unmarks the rows the application may
// not go to. False when the stored file is there but cannot be read (its message is shown): the rows then
// keep their initial values and the file is left as it is rather than replaced by the defaults.
bool MergeStoredChoices(std::vector<SiteSelection>& rows, const std::optional<std::filesystem::path>& file,
                        const AppRecord& app, Prompts& prompts) {
    std::error_code ec;
    bool readable = true;
    if (file && std::filesystem::exists(*file, ec)) {
        try {
            MergeSiteSelectionFile(rows, *file);
        } catch (const ReadError& e) {
            prompts.message(e.what());
            readable = false;
        }
    }
    for (SiteSelection& row : rows) {
        if (!IsRowCompatible(row, app.platforms, app.status)) {
            // assign rather than = "N": g++ 12 reports a false overlap (-Wrestrict) for the literal here.
            row.Post.assign(1, 'N');
        }
    }
    return readable;
}

} // namespace

void Session::LoadSiteSelection() {
    rows = BuildSiteRows(engine);
    bool const stored_file_readable =
        MergeStoredChoices(rows, SiteSelectionFile(gwide_, currentApp), app, prompts_);
    if (!currentApp.empty() && !read_only_ && stored_file_readable) {
        SaveSiteSelection(currentApp);
    }
    if (hooks_.rowsChanged) {
        hooks_.rowsChanged();
    }
    CountSitesToPost();
}

std::optional<SiteSelection> Session::SiteRow(const std::string& site) const {
    auto row = BuildSiteRow(engine, site);
    if (!row) {
        return std::nullopt;
    }
    std::vector<SiteSelection> one{std::move(*row)};
    MergeStoredChoices(one, SiteSelectionFile(gwide_, currentApp), app, prompts_);
    return std::move(one.front());
}

void Session::DiscardSiteRows() {
    rows.clear();
    SelectionChanged = false;
    if (hooks_.rowsChanged) {
        hooks_.rowsChanged();
    }
    CountSitesToPost();
}

void Session::SaveSiteSelection(const std::string& app_name) {
    if (rows.empty()) {
        return;
    }
    auto const file = SiteSelectionFile(gwide_, app_name);
    if (!file) {
        throw WriteError(gwide_.DataDir() / (app_name + "_SITES.dat"));
    }
    WriteSiteSelectionFile(*file, rows);
    SelectionChanged = false;
}

bool Session::IsRowCompatible(std::size_t row) const {
    return row < rows.size() && postrix::IsRowCompatible(rows[row], app.platforms, app.status);
}

void Session::CountSitesToPost() {
    counts = CountPosts(rows, app.platforms, app.status);
    if (hooks_.countsChanged) {
        hooks_.countsChanged();
    }
}

} // namespace postrix
