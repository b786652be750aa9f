#include "core/scripts/ScriptCheck.h"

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

// While one site's scripts are checked, that site's own category lists stand in for those of the current
// site, and the current site gets its lists back afterwards (also when a script cannot be read).
class OwnCategories {
public:
    OwnCategories(TEngBuild& engine, const std::string& name)
        : site_(engine.site), current1_(std::move(site_.Categories1)),
          current2_(std::move(site_.Categories2)) {
        site_.Categories1 = Lines(engine.CategoryFile(name, 1));
        site_.Categories2 = Lines(engine.CategoryFile(name, 2));
    }
    ~OwnCategories() {
        site_.Categories1 = std::move(current1_);
        site_.Categories2 = std::move(current2_);
    }
    OwnCategories(const OwnCategories&) = delete;
    OwnCategories& operator=(const OwnCategories&) = delete;

private:
    static std::vector<std::string> Lines(const std::optional<std::filesystem::path>& file) {
        return file ? LoadLineListIfPresent(*file) : std::vector<std::string>{};
    }

    SiteDefinition& site_;
    std::vector<std::string> current1_;
    std::vector<std::string> current2_;
};

} // namespace

std::vector<ScriptProblem> CheckAllScripts(TEngBuild& engine) {
    std::vector<ScriptProblem> problems;
    for (auto const& name : engine.lists.SiteList) {
        // Test mode reads SITECATn from the first line of the site's list: the checked site's, as Test Script
        // reads the shown site's, so the answer is the same whichever site the Site Builder shows.
        OwnCategories const categories(engine, name);
        for (std::size_t k = 0; k < kScriptKinds; ++k) {
            auto const file = engine.ScriptFile(name, static_cast<ScriptKind>(k));
            std::error_code ec;
            if (!file || !std::filesystem::exists(*file, ec)) {
                continue;
            }
            std::string const script = JoinLines(LoadLineList(*file));
            if (IsNoScript(script)) {
                continue;
            }
            engine.ExpandText(script, ExpansionMode::Test);
            if (engine.ExpansionError) {
                problems.push_back({name, engine.ExpansionErrorText, *file});
            }
        }
    }
    return problems;
}

} // namespace postrix
