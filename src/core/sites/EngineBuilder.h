// TEngBuild: the site library with the one current site definition, and the template expansion over it.
#pragma once

#include "core/ports/Prompts.h"
#include "core/scripts/Variables.h"
#include "core/sites/SiteLibrary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace postrix {

class TEngBuild : public SiteLibrary {
public:
    TEngBuild(const TGWide& gwide, Prompts& prompts);

    SiteDefinition site; // the current definition

    // Trims blanks; refuses empty names silently, exact duplicates and unusable names with the error box.
    // Adds to the user's list, makes it current with default translations, saves the lists.
    bool AddSite(const std::string& name);
    // Every member to its cleared value; the name and the translations stay.
    void ClearSite();
    // Makes the named site current from its files; missing files leave the cleared values.
    void LoadSite(const std::string& name);
    // Writes the settings file, the category files (an empty list deletes its file) and the scripts (an
    // emptied script deletes its file). Throws WriteError.
    void SaveSite() const;
    // Deletes the current site's files and names, then loads the first site left (or clears).
    void DeleteSite();

    // Expansion (scripts/Expansion.cpp). A template's %NAME% variables replaced by their values in one
    // left-to-right pass; values are never scanned again. On the first error the input comes back
    // unchanged and the error state says why; the state stays readable until the next call. `encoding`
    // applies to the values alone: the template's own text stays as written.
    std::string ExpandText(std::string_view text, ExpansionMode mode,
                           ValueEncoding encoding = ValueEncoding::AsIs);
    // One variable's value (the name without percent signs); an unknown name is an error.
    std::string ExpandVariable(std::string_view name, ExpansionMode mode);

    ExpansionSources sources;
    bool ExpansionError = false;
    std::string ExpansionErrorText; // the unknown name, "%UNKNOWN%", or empty

private:
    void AppendVariable(std::string& out, std::string_view name, ExpansionMode mode);

    Prompts& prompts_;
};

} // namespace postrix
