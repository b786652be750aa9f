// A sectioned key=value text file holding one record; every call opens, reads or writes, and closes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// One key to set, for writing a whole record at once.
struct ProfileEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

class ProfileFile {
public:
    // The longest value a read returns, in characters; longer stored values are cut.
    static constexpr std::size_t kMaxValueLength = 1023;

    explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // Reads never fail and never create the file: anything missing or unreadable gives the default.
    std::string ReadText(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadNumber(std::string_view section, std::string_view key, int def) const;
    bool ReadFlag(std::string_view section, std::string_view key, bool def) const;

    // Writes set one key, creating the section and the file when missing (the folder must exist).
    // They throw WriteError ("Unable to write to <path>") and leave the old file whole on failure.
    void WriteText(std::string_view section, std::string_view key, std::string_view value) const;
    void WriteNumber(std::string_view section, std::string_view key, int value) const;
    void WriteFlag(std::string_view section, std::string_view key, bool value) const;

    // Sets every entry, in order, and replaces the file once: a record is written whole or not at all.
    void WriteValues(const std::vector<ProfileEntry>& entries) const;

private:
    std::filesystem::path path_;
};

// The text-level rules behind ProfileFile, on decoded (UTF-8) file contents. Exposed for the fuzzer.
namespace profile_text {

// The stored value of a key, blanks and one pair of matching quotes removed, cut to kMaxValueLength.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key);

// The text with the key set to the value; every line ends CR LF afterwards.
std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value);

// A whole number in the signed 32-bit range: decimal, or hexadecimal after "0x"/"0X" when longer than two.
std::optional<int> ParseNumber(std::string_view text);

} // namespace profile_text
} // namespace postrix
