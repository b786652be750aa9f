// SiteLibrary: the site names and every site's files (settings, category lists, scripts), read and written.
#pragma once

#include "core/ports/Prompts.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/GlobalWide.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// The one order of site names everywhere (lists, and the Sites page's rows): ASCII letters without regard to
// case, ties broken by the exact bytes, so the order is total and the same on every machine.
bool SiteNameLess(std::string_view a, std::string_view b);

class SiteLibrary {
public:
    explicit SiteLibrary(const TGWide& gwide);

    // The site names: the publisher's ("Sites.dat"), the user's ("User_Sites.dat"), and both together.
    // Every list stays sorted by SiteNameLess.
    const std::vector<std::string>& MakerSiteList() const { return maker_; }
    const std::vector<std::string>& UserSiteList() const { return user_; }
    const std::vector<std::string>& SiteList() const { return all_; }

    void LoadSiteLists();
    // Writes both list files (empty lists write empty files). Throws WriteError.
    void SaveSiteLists() const;
    // Trims blanks; refuses empty names silently, exact duplicates and unusable names with the error box
    // through `prompts`. Adds to the user's list and saves the lists. The name added, or nothing.
    std::optional<std::string> AddSite(const std::string& typed, Prompts& prompts);
    // A site's definition from its files; missing files leave the cleared values. `translations` are kept
    // when the site has no settings file.
    SiteDefinition LoadSite(const std::string& name, std::array<std::string, kTranslations> translations =
                                                         SiteDefinition::DefaultTranslations()) const;
    // A site's settings file alone, read into a fresh definition.
    SiteDefinition ReadSiteSettings(const std::string& name) const;
    // Writes the settings file, the category files (an empty list deletes its file) and the scripts (an
    // emptied script deletes its file). Throws WriteError.
    void SaveSite(const SiteDefinition& site) const;
    // Deletes the site's files and its name from every list, and saves the lists.
    void DeleteSite(std::string name);

    // The files of a site; nothing when the name cannot be a file name in its folder.
    std::optional<std::filesystem::path> SettingsFile(std::string_view name) const;
    std::optional<std::filesystem::path> CategoryFile(std::string_view name, int which) const;
    std::optional<std::filesystem::path> ScriptFile(std::string_view name, ScriptKind kind) const;

    // The publisher's default scripts in the data folder: 0 FTP, 1 e-mail New, 2 e-mail Update.
    std::filesystem::path DefaultScriptFile(int kind) const;

    // The workspace's folders the library's files are in.
    const TGWide& gwide() const { return gwide_; }

private:
    const TGWide& gwide_;
    std::vector<std::string> maker_;
    std::vector<std::string> user_;
    std::vector<std::string> all_;
};

} // namespace postrix
