// The per-user store for secrets (the proxy password), so they never stand in the clear in the workspace.
//
// Implementations are called from the user-interface thread (or the command line's main thread) only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // The stored secret, or nothing when the store holds none under that key.
    virtual std::optional<std::string> Read(std::string_view key) = 0;

    // Stores the secret; an empty secret removes the entry. Throws WriteError when it cannot be kept.
    virtual void Write(std::string_view key, std::string_view secret) = 0;
};

} // namespace postrix
