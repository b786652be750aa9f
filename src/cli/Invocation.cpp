/*
 * Carries one command's inputs and streams, and creates the secret store on first use, keeping it
 * for later calls.
 */
#include "Invocation.h"

#include "KeychainSecretStore.h"

#include <QCoreApplication>

namespace postrix {

Invocation::Invocation(std::filesystem::path workspace, std::vector<std::string> args, NamedOptions options,
                       bool json, Streams streams, int& argc, char** argv)
    : workspace_(std::move(workspace)), args_(std::move(args)), options_(std::move(options)), json_(json),
      streams_(streams), argc_(argc), argv_(argv) {}

// Defaulted here because the header only forward-declares the types its unique_ptr members delete.
Invocation::~Invocation() = default;

std::optional<std::string> Invocation::option(std::string_view name) const {
    auto const it = options_.find(name);
    if (it == options_.end()) {
        return std::nullopt;
    }
    return it->second;
}

SecretStore& Invocation::Secrets() {
    if (!secrets_) {
        // Qt allows one application object at a time, so an existing one is reused and app_ stays
        // empty.
        if (QCoreApplication::instance() == nullptr) {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
        secrets_ = std::make_unique<KeychainSecretStore>(DefaultSecretFile());
    }
    return *secrets_;
}

} // namespace postrix
