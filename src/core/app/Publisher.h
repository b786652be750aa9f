// The publisher's addresses and the help pages: settings of ours, not of the user's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace postrix {

inline constexpr std::string_view kProductHomePage = "https://www.quillmark.com/postrix/";
inline constexpr std::string_view kPublisherHomePage = "https://www.quillmark.com/";

// Help contexts of the pages and lists (F1).
enum HelpContext : int {
    kHelpCompanyInfo = 1000,
    kHelpGeneral = 1001,
    kHelpLocations = 1002,
    kHelpDescription = 1003,
    kHelpSites = 1004,
    kHelpSubmitLog = 1005,
    kHelpSiteBuilder = 1006,
    kHelpCatalogues = 1007,
};

// The help index in the workspace ("help/index.html"); 0 opens its top, any other context its anchor.
std::filesystem::path HelpFile(const std::filesystem::path& root_dir);
std::string HelpUrl(const std::filesystem::path& help_file, int context);

// The address to hand the desktop for the help at a context. The desktop's opener drops the "#section" of a
// file address, so for a context other than 0 a small page is written into `pages_dir` (made when missing)
// that sends the browser on to HelpUrl; its address has no "#". Throws WriteError when it cannot be written.
std::string HelpAddress(const std::filesystem::path& help_file, int context,
                        const std::filesystem::path& pages_dir);

// "file:///" and the absolute path, with characters outside the URL set percent-encoded.
std::string FileUrl(const std::filesystem::path& path);
// A path with "/" between its parts, as the path of a URL: characters outside the URL set percent-encoded.
std::string UrlPathText(std::string_view path);

} // namespace postrix
