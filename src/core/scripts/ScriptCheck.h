// The Engine Checker's pass over every stored script, and the texts it shows.
#pragma once

#include "core/sites/EngineBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace postrix {

struct ScriptProblem {
    std::string site;
    std::string error_text; // the expansion's error text
    std::filesystem::path file;

    // "Error! -> [text]", the error list's middle column.
    std::string ErrorColumn() const;
    // "site±Error! -> [text]±path", the error list's stored form.
    std::string ListEntry() const;
};

// Expands every existing script file of every listed site in Test mode (kinds in order) and lists those
// that fail. SITECATn of a site's scripts is judged against that site's own category files; the current
// site is left as it was, and plays no part.
std::vector<ScriptProblem> CheckAllScripts(TEngBuild& engine);

// "Script Error! -> [text]", what Test Script shows for a script that fails.
std::string ScriptErrorText(std::string_view error_text);

} // namespace postrix
