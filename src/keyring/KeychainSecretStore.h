// Secrets in the desktop keyring (Secret Service, through QtKeychain); when no keyring answers, in the
// per-user fallback file. Needs a QCoreApplication; call from its thread only (each call waits in a
// local event loop for the keyring's answer).
#pragma once

#include "core/workspace/FileSecretStore.h"

#include <QString>

#include <filesystem>

namespace postrix {

class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(std::filesystem::path fallback_file,
                                 QString service = QStringLiteral("Postrix"));

    std::optional<std::string> Read(std::string_view key) override;
    void Write(std::string_view key, std::string_view secret) override;

    // Where the last call went: true for the keyring, false for the fallback file.
    bool usedKeyring() const { return used_keyring_; }

private:
    FileSecretStore fallback_;
    QString service_;
    bool used_keyring_ = false;
};

// The store every front end uses: the keyring with the fallback file in the user's config folder.
std::filesystem::path DefaultSecretFile();

} // namespace postrix
