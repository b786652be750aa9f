#include "core/scripts/ScriptCheck.h"

#include "core/scripts/Expansion.h"
#include "core/scripts/ScriptText.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"

#include <optional>

namespace postrix {

std::string ScriptProblem::ListEntry() const {
    // The columns are separated by "±" (Windows-1252 byte 177), held here as UTF-8.
    return site + "\xC2\xB1" + ErrorColumn() + "\xC2\xB1" + file.string();
}

std::string ScriptProblem::ErrorColumn() const {
    return "Error! -> [" + error_text + "]";
}

std::string ScriptErrorText(std::string_view error_text) {
    return "Script Error! -> [" + std::string(error_text) + "]";
}

namespace {

std::vector<std::string> Lines(const std::optional<std::filesystem::path>& file) {
    return file ? LoadLineListIfPresent(*file) : std::vector<std::string>{};
}

} // namespace

std::vector<ScriptProblem> CheckAllScripts(const SiteLibrary& library, ExpansionInputs inputs) {
    std::vector<ScriptProblem> problems;
    for (auto const& name : library.SiteList()) {
        // Test mode reads SITECATn from the first line of the site's list: the checked site's, as Test Script
        // reads the shown site's, so the answer is the same whichever site the Site Builder shows.
        inputs.site.Categories1 = Lines(library.CategoryFile(name, 1));
        inputs.site.Categories2 = Lines(library.CategoryFile(name, 2));
        for (std::size_t k = 0; k < kScriptKinds; ++k) {
            auto const file = library.ScriptFile(name, static_cast<ScriptKind>(k));
            std::error_code ec;
            if (!file || !std::filesystem::exists(*file, ec)) {
                continue;
            }
            std::string const script = JoinLines(LoadLineList(*file));
            if (IsNoScript(script)) {
                continue;
            }
            Expanded const expanded = ExpandText(inputs, script, ExpansionMode::Test);
            if (!expanded.ok) {
                problems.push_back({name, expanded.error, *file});
            }
        }
    }
    return problems;
}

} // namespace postrix
