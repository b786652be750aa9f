#include "core/net/TlsTrust.h"

#include <fstream>
#include <sstream>

namespace postrix {
namespace {

bool ReadAll(const std::filesystem::path& path, std::string& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    // A failed open gives false here, while an empty file counts as read, so as the extra file it
    // is reported as holding no certificate.
    return static_cast<bool>(in) || in.eof();
}

} // namespace

CaBundle CombinedCaBundle(const std::filesystem::path& system_bundle, const std::filesystem::path& extra) {
    CaBundle bundle;
    if (!system_bundle.empty()) {
        // A missing system bundle leaves the user's authority and libcurl's certificate folder.
        ReadAll(system_bundle, bundle.pem);
    }
    if (extra.empty()) {
        return bundle;
    }
    std::string added;
    if (!ReadAll(extra, added)) {
        bundle.error = "Cannot read the CA file \"" + extra.string() + "\"";
        return bundle;
    }
    // Anything else would make every TLS connection fail with a message that names no file.
    if (added.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        bundle.error = "The CA file \"" + extra.string() + "\" holds no PEM certificate";
        return bundle;
    }
    // Keeps the END line of an unterminated system bundle from sharing a line with the extra
    // file's first BEGIN marker.
    if (!bundle.pem.empty() && bundle.pem.back() != '\n') {
        bundle.pem += '\n';
    }
    bundle.pem += added;
    return bundle;
}

std::filesystem::path SystemCaBundle() {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return {};
    }
    char* path = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &path);
    std::filesystem::path const bundle = path != nullptr ? path : "";
    curl_easy_cleanup(easy);
    return bundle;
}

void SetTlsTrust(CURL* easy, const std::string& bundle) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!bundle.empty()) {
        // CURL_BLOB_COPY gives libcurl its own copy, so `bundle` need not outlive this call.
        curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

} // namespace postrix
