// The outside addresses the program talks to on its own behalf (not the download sites): the publisher's
// update server and contribution mailbox, the BHS account server, and the Simtel archive's addresses.
// Each has a built-in value and can be changed in "settings.dat", section "ENDPOINTS", so a mirror, a
// moved server or a local test server needs no new build.
#pragma once

#include <filesystem>
#include <string>

namespace postrix {

struct Endpoints {
    // "scheme://host[:port]"; the archive lies at UpdateServer + kUpdateArchivePath.
    std::string UpdateServer = "http://www.quillmark.com";
    // The mail server ("host" or "host:port") and mailbox that take contributed site definitions.
    std::string ContributionServer = "mail.quillmark.com";
    std::string ContributionMailbox = "engines@quillmark.com";
    // "scheme://host[:port]" of the BHS account pages "/additem1.asp" and "/additem2.asp".
    std::string BHSServer = "http://www.bhs.com";
    // Simtel: the mailbox that answers upload requests, the archive maintainer, the upload-rules page.
    std::string SimtelInfoMailbox = "upload-info@simtel.net";
    std::string SimtelMaintainerMailbox = "webmaster@simtel.net";
    std::string SimtelRulesPage = "http://www.simtel.net/upload.html";

    bool operator==(const Endpoints&) const = default;
};

inline constexpr const char* kEndpointsSection = "ENDPOINTS";
inline constexpr const char* kUpdateArchivePath = "/postrix/engines/pxsites.zip";

// The endpoints of the workspace whose folder is `root_dir`: each key of "settings.dat" section "ENDPOINTS"
// that is set and not blank replaces the built-in value, without the blanks and tabs around it.
Endpoints ReadEndpoints(const std::filesystem::path& root_dir);

// UpdateServer without a trailing "/", followed by kUpdateArchivePath.
std::string UpdateArchiveUrl(const Endpoints& endpoints);

} // namespace postrix
