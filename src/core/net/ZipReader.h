// Reading a ZIP archive that came from outside: its structure is checked when it opens, and every member's
// data is checked against its CRC as it is read, so damage is found before anything is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// A damaged or unreadable archive; the text says what and where.
class ZipReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipMember {
    std::uint64_t index = 0;
    std::string name;       // as stored, folders and all
    std::uint64_t size = 0; // uncompressed, as the archive announces it
    bool directory = false; // a folder entry ("name/"), which holds no data
};

class ZipReader {
public:
    // Throws ZipReadError when the file is missing, is no archive, or is inconsistent (truncated ones are).
    explicit ZipReader(const std::filesystem::path& archive);
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::vector<ZipMember>& Members() const { return members_; }

    // Reads the member to its end, handing each piece to `piece`. Throws ZipReadError when its data is
    // damaged (CRC or length wrong) or when it would give more than `limit` bytes.
    void Read(const ZipMember& member, std::uint64_t limit,
              const std::function<void(std::string_view piece)>& piece) const;

private:
    struct ArchiveDiscarder {
        void operator()(void* zip) const;
    };
    std::unique_ptr<void, ArchiveDiscarder> zip_;
    std::vector<ZipMember> members_;
};

} // namespace postrix
