// Test helper: stores a proxy password for a workspace exactly where the desktop program's Settings
// dialog puts it (the keyring, else the per-user file), so tests need not know how that store looks.
//
// Usage: e2e_store_secret WORKSPACE PASSWORD
#include "KeychainSecretStore.h"
#include "workspace/Settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WORKSPACE PASSWORD\n", argv[0]);
        return 2;
    }
    QCoreApplication const app(argc, argv);
    try {
        postrix::KeychainSecretStore secrets(postrix::DefaultSecretFile());
        postrix::SettingsStore const store(argv[1], secrets);
        secrets.Write(store.SecretKey(), argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
