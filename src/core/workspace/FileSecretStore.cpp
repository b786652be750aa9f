#include "core/workspace/FileSecretStore.h"

#include "core/workspace/FileErrors.h"
#include "core/workspace/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace postrix {
namespace {

constexpr std::string_view kSection = "Secrets";

// Secrets are kept as hex, so blanks, quotes and "=" in a password survive the profile-file rules.
std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int const hi = nibble(hex[i]);
        int const lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Keys go in as hex too: profile-file keys match without case and lose blanks, but two workspace folders
// that differ only in case or in a trailing blank are two workspaces with two passwords.
std::string StoredKey(std::string_view key) {
    return ToHex(key);
}

} // namespace

std::optional<std::string> FileSecretStore::Read(std::string_view key) {
    std::string const hex = ProfileFile(file_).ReadText(kSection, StoredKey(key), "");
    if (hex.empty()) {
        return std::nullopt;
    }
    return FromHex(hex);
}

void FileSecretStore::Write(std::string_view key, std::string_view secret) {
    std::error_code ec;
    auto const folder = file_.parent_path();
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // Create the file private before anything goes in; later atomic writes keep its mode.
    int const fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw WriteError(file_);
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    ProfileFile(file_).WriteText(kSection, StoredKey(key), ToHex(secret));
}

} // namespace postrix
