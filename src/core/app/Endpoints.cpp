/*
 * Starts from the built-in addresses and replaces each one for which the workspace's settings file
 * holds text that is not blank after trimming. A missing or blank key thus keeps its default. The
 * update archive's address is then built from the resulting server.
 */
#include "app/Endpoints.h"

#include "workspace/ProfileReader.h"
#include "workspace/TextHelpers.h"

#include <utility>

namespace postrix {

Endpoints ReadEndpoints(const std::filesystem::path& root_dir) {
    ProfileReader const ini(root_dir / "settings.dat");
    Endpoints e;
    auto const take = [&](const char* key, std::string& field) {
        std::string value = TrimSpaces(ini.ReadText(kEndpointsSection, key, ""));
        if (!value.empty()) {
            field = std::move(value);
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
