// Test helper: stores a proxy password for a workspace exactly where the desktop program's Settings
// dialog puts it (the keyring, else the per-user file), so tests need not know how that store looks.
//
// Usage: e2e_store_secret WORKSPACE PASSWORD [--old-path-key | --smtp | --chocolatey]
// With --old-path-key it is stored as older versions did, under the workspace's path; with --smtp it is the
// SMTP password; with --chocolatey the user's key for a Chocolatey feed (the workspace plays no part).
#include "KeychainSecretStore.h"
#include "core/publish/FeedPush.h"
#include "core/workspace/Settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char** argv) {
    bool const old_path_key = argc == 4 && std::string_view(argv[3]) == "--old-path-key";
    bool const smtp = argc == 4 && std::string_view(argv[3]) == "--smtp";
    bool const chocolatey = argc == 4 && std::string_view(argv[3]) == "--chocolatey";
    if (argc != 3 && !old_path_key && !smtp && !chocolatey) {
        std::fprintf(stderr, "usage: %s WORKSPACE PASSWORD [--old-path-key | --smtp | --chocolatey]\n",
                     argv[0]);
        return 2;
    }
    QCoreApplication const app(argc, argv);
    try {
        postrix::KeychainSecretStore secrets(postrix::DefaultSecretFile());
        postrix::SettingsStore const store(argv[1], secrets);
        if (old_path_key) {
            secrets.Write(store.PathSecretKey(), argv[2]);
        } else if (smtp) {
            store.StoreSmtpPassword(argv[2]);
        } else if (chocolatey) {
            secrets.Write(postrix::kChocolateyApiKeySecret, argv[2]);
        } else {
            store.StoreProxyPassword(argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
