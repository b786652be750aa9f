// A profile file read once and looked up many times: a record's load reads its file once, not once per key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

class ProfileReader {
public:
    // Reads the file with one read and notes where its sections and keys lie; a missing or unreadable
    // file reads as empty (every lookup gives the default).
    explicit ProfileReader(const std::filesystem::path& path);

    // The names and values point into the reader's own text.
    ProfileReader(const ProfileReader&) = delete;
    ProfileReader& operator=(const ProfileReader&) = delete;

    bool exists() const { return exists_; }

    // The same answers as ProfileFile's reads of the same file. Lookups compare names in place: a record
    // of fifty keys costs no allocation per key.
    std::string ReadText(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadNumber(std::string_view section, std::string_view key, int def) const;
    bool ReadFlag(std::string_view section, std::string_view key, bool def) const;

private:
    // A key line: the index of its section in sections_, its name without blanks, the text after "=".
    struct Key {
        std::size_t section;
        std::string_view name;
        std::string_view raw;
    };

    // The stored value as a read returns it (blanks, one pair of quotes and the tail beyond the longest
    // value dropped), or nothing when the section or the key is not there.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    bool exists_ = false;
    std::string text_;                       // the file's text, decoded
    std::vector<std::string_view> sections_; // the first section of each name (later ones do not count)
    std::vector<Key> keys_;                  // the key lines of those sections, in file order
};

} // namespace postrix
