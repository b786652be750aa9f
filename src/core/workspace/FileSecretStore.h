// Secrets in a per-user file (mode 0600, folder 0700) outside the workspace: the store of last resort
// when no desktop keyring answers.
#pragma once

#include "core/ports/SecretStore.h"

#include <filesystem>

namespace postrix {

class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> Read(std::string_view key) override;
    void Write(std::string_view key, std::string_view secret) override;

private:
    std::filesystem::path file_;
};

} // namespace postrix
