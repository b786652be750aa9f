// SHA-256 of bytes and of files, computed piece by piece so that no file has to fit in memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postrix {

class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The digest of everything given so far; the object is spent afterwards.
    std::array<std::uint8_t, 32> Final();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0; // bytes given so far
};

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
std::string ToHex(const std::array<std::uint8_t, 32>& digest);

// What a manifest needs to know of the file it describes.
struct FileDigest {
    std::string sha256; // lower-case hex
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
};

// The file read in chunks; nothing when it cannot be opened or read to its end.
std::optional<FileDigest> DigestFile(const std::filesystem::path& file);

} // namespace postrix
