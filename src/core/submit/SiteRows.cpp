// The session's site rows: built from the library, merged with the application's stored choices, counted.
#include "app/Session.h"
#include "workspace/FileErrors.h"

namespace postrix {

void Session::LoadSiteSelection() {
    rows = BuildSiteRows(engine);
    auto const file = SiteSelectionFile(gwide_, currentApp);
    std::error_code ec;
    bool stored_file_readable = true;
    if (file && std::filesystem::exists(*file, ec)) {
        try {
            MergeSiteSelectionFile(rows, *file);
        } catch (const ReadError& e) {
            // The rows keep their initial values and the rebuild goes on; the unreadable file is left as
            // it is rather than replaced by the defaults.
            prompts_.message(e.what());
            stored_file_readable = false;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!IsRowCompatible(i)) {
            // assign rather than = "N": g++ 12 reports a false overlap (-Wrestrict) for the literal here.
            rows[i].Post.assign(1, 'N');
        }
    }
    if (!currentApp.empty() && !read_only_ && stored_file_readable) {
        SaveSiteSelection(currentApp);
    }
    if (hooks_.rowsChanged) {
        hooks_.rowsChanged();
    }
    CountSitesToPost();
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
