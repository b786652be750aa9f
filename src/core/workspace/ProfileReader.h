// A profile file read once and looked up many times: a record's load reads its file once, not once per key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace postrix {

class ProfileReader {
public:
    // Reads and indexes the file; a missing or unreadable file reads as empty (every lookup gives the
    // default).
    explicit ProfileReader(const std::filesystem::path& path);

    bool exists() const { return exists_; }

    // The same answers as ProfileFile's reads of the same file.
    std::string ReadText(std::string_view section, std::string_view key, std::string_view def) const;
    int ReadNumber(std::string_view section, std::string_view key, int def) const;
    bool ReadFlag(std::string_view section, std::string_view key, bool def) const;

private:
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    bool exists_ = false;
    // "section\nkey" in lower case -> the raw text after "=" of the key's first line in the first section.
    std::unordered_map<std::string, std::string> values_;
};

} // namespace postrix
