// The session's site rows: built from the library, merged with the application's stored choices, counted.
#include "app/Session.h"
#include "workspace/FileErrors.h"

namespace postrix {

void Session::LoadSiteSelection() {
    rows = BuildSiteRows(engine);
    auto const file = SiteSelectionFile(gwide_, currentApp);
    std::error_code ec;
    if (file && std::filesystem::exists(*file, ec)) {
        try {
            MergeSiteSelectionFile(rows, *file);
        } catch (const ReadError& e) {
            // The rows keep their initial values and the rebuild goes on.
            prompts_.message(e.what());
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!IsRowCompatible(i)) {
            // assign rather than = "N": g++ 12 reports a false overlap (-Wrestrict) for the literal here.
            rows[i].Post.assign(1, 'N');
        }
    }
    if (!currentApp.empty() && !read_only_) {
        SaveSiteSelection(currentApp);
    }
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
