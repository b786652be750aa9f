// TEngBuild: the site library's name lists and the one current site definition, with the operations that
// list, create, load, save, clear and delete site definitions.
#pragma once

#include "core/ports/Prompts.h"
#include "core/scripts/Variables.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/GlobalWide.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace postrix {

// The site names: the publisher's ("Sites.dat"), the user's ("User_Sites.dat"), and both together.
// Every list stays sorted by SiteNameLess.
struct SiteLibrary {
    std::vector<std::string> MakerSiteList;
    std::vector<std::string> UserSiteList;
    std::vector<std::string> SiteList;
};

// The one order of site names everywhere (lists, and the Sites page's rows): ASCII letters without regard to
// case, ties broken by the exact bytes, so the order is total and the same on every machine.
bool SiteNameLess(std::string_view a, std::string_view b);

class TEngBuild {
public:
    TEngBuild(const TGWide& gwide, Prompts& prompts);

    SiteLibrary lists;
    SiteDefinition site; // the current definition

    void LoadSiteLists();
    // Writes both list files (empty lists write empty files). Throws WriteError.
    void SaveSiteLists() const;
    // Trims blanks; refuses empty names silently, exact duplicates and unusable names with the error box.
    // Adds to the user's list, makes it current with default translations, saves the lists.
    bool AddSite(const std::string& name);
    // Every member to its cleared value; the name and the translations stay.
    void ClearSite();
    // Makes the named site current from its files; missing files leave the cleared values.
    void LoadSite(const std::string& name);
    // A site's settings file alone, read into a fresh definition; the current one stays as it is.
    SiteDefinition ReadSiteSettings(const std::string& name) const;
    // Writes the settings file, the category files (an empty list deletes its file) and the scripts (an
    // emptied script deletes its file). Throws WriteError.
    void SaveSite() const;
    // Deletes the current site's files and names, then loads the first site left (or clears).
    void DeleteSite();

    // The files of a site; nothing when the name cannot be a file name in its folder.
    std::optional<std::filesystem::path> SettingsFile(std::string_view name) const;
    std::optional<std::filesystem::path> CategoryFile(std::string_view name, int which) const;
    std::optional<std::filesystem::path> ScriptFile(std::string_view name, ScriptKind kind) const;

    // The publisher's default scripts in the data folder: 0 FTP, 1 e-mail New, 2 e-mail Update.
    std::filesystem::path DefaultScriptFile(int kind) const;

    // Expansion (scripts/Expansion.cpp). A template's %NAME% variables replaced by their values in one
    // left-to-right pass; values are never scanned again. On the first error the input comes back
    // unchanged and the error state says why; the state stays readable until the next call. `encoding`
    // applies to the values alone: the template's own text stays as written.
    std::string ExpandText(std::string_view text, ExpansionMode mode,
                           ValueEncoding encoding = ValueEncoding::AsIs);
    // One variable's value (the name without percent signs); an unknown name is an error.
    std::string ExpandVariable(std::string_view name, ExpansionMode mode);

    // The workspace's folders, for channels that stage files (the mail's script attachment).
    const TGWide& gwide() const { return gwide_; }

    ExpansionSources sources;
    bool ExpansionError = false;
    std::string ExpansionErrorText; // the unknown name, "%UNKNOWN%", or empty

private:
    void AppendVariable(std::string& out, std::string_view name, ExpansionMode mode);

    const TGWide& gwide_;
    Prompts& prompts_;
};

} // namespace postrix
