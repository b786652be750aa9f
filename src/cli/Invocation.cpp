#include "Invocation.h"

#include "KeychainSecretStore.h"

#include <QCoreApplication>

namespace postrix {

Invocation::Invocation(std::filesystem::path workspace, std::vector<std::string> args, bool json,
                       Streams streams, int& argc, char** argv)
    : workspace_(std::move(workspace)), args_(std::move(args)), json_(json), streams_(streams), argc_(argc),
      argv_(argv) {}

Invocation::~Invocation() = default;

SecretStore& Invocation::Secrets() {
    if (!secrets_) {
        if (QCoreApplication::instance() == nullptr) {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
        secrets_ = std::make_unique<KeychainSecretStore>(DefaultSecretFile());
    }
    return *secrets_;
}

} // namespace postrix
