// Whom a TLS connection of the mail and FTP clients trusts: the system's certificate store, and a CA file
// the user may add beside it.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <string>

namespace postrix {

// The certificates to trust as PEM text: the system bundle (when there is one) followed by the user's CA
// file. Empty `extra` gives the system bundle alone. `error` tells why the extra file cannot be used: it
// cannot be read, or holds no PEM certificate.
struct CaBundle {
    std::string pem;
    std::string error;
};
CaBundle CombinedCaBundle(const std::filesystem::path& system_bundle, const std::filesystem::path& extra);

// The system bundle libcurl was built to use, or empty when it names none.
std::filesystem::path SystemCaBundle();

// Verifies the server's certificate and name on `easy`; a non-empty `bundle` (from CombinedCaBundle) is
// trusted instead of libcurl's default file, which it already holds. libcurl's certificate folder, where
// it has one, is trusted either way.
void SetTlsTrust(CURL* easy, const std::string& bundle);

} // namespace postrix
