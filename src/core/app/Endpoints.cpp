#include "core/app/Endpoints.h"

#include "core/workspace/ProfileReader.h"

namespace postrix {

Endpoints ReadEndpoints(const std::filesystem::path& root_dir) {
    ProfileReader const ini(root_dir / "settings.dat");
    Endpoints e;
    auto const take = [&](const char* key, std::string& field) {
        // Blanks inside quotes survive the file's own trim; an address has none at either end.
        std::string const read = ini.ReadText(kEndpointsSection, key, "");
        auto const first = read.find_first_not_of(" \t");
        if (first != std::string::npos) {
            field = read.substr(first, read.find_last_not_of(" \t") - first + 1);
        }
    };
    take("UpdateServer", e.UpdateServer);
    take("ContributionServer", e.ContributionServer);
    take("ContributionMailbox", e.ContributionMailbox);
    take("BHSServer", e.BHSServer);
    take("SimtelInfoMailbox", e.SimtelInfoMailbox);
    take("SimtelMaintainerMailbox", e.SimtelMaintainerMailbox);
    take("SimtelRulesPage", e.SimtelRulesPage);
    return e;
}

std::string UpdateArchiveUrl(const Endpoints& endpoints) {
    std::string server = endpoints.UpdateServer;
    // Removes every trailing slash, because kUpdateArchivePath begins with one: "host//" becomes
    // "host" before the path is added.
    while (!server.empty() && server.back() == '/') {
        server.pop_back();
    }
    return server + kUpdateArchivePath;
}

} // namespace postrix
