#include "core/workspace/ProfileFile.h"
#include "core/workspace/ProfileReader.h"

#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace postrix {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compared without regard to case, blanks already dropped.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualNoCase(TrimBlanks(a), TrimBlanks(b));
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    auto const close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(1, close - 1);
}

// Where a key lies in the split text: the line of the key (if present) and the line after the
// section's last non-blank line (where a new key goes), or no section at all.
struct Place {
    bool section_found = false;
    std::optional<std::size_t> key_line;
    std::size_t insert_at = 0;
};

Place Locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    Place place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view const line = lines[i];
        if (auto name = SectionName(line)) {
            if (inside) {
                break; // only the first section of that name counts
            }
            if (SameName(*name, section)) {
                inside = true;
                place.section_found = true;
                place.insert_at = i + 1;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        if (!TrimBlanks(line).empty()) {
            place.insert_at = i + 1;
        }
        auto const eq = line.find('=');
        if (eq != std::string_view::npos && !place.key_line && SameName(line.substr(0, eq), key)) {
            place.key_line = i;
        }
    }
    return place;
}

std::string OneLine(std::string_view value) {
    // A value is one line; a line break inside it would start a new key in the file.
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

// What a read returns of the text after "=": blanks and one pair of matching quotes dropped, then cut.
std::string_view CleanView(std::string_view raw) {
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Utf8Prefix(value, ProfileFile::kMaxValueLength);
}

// The next line of rest, which loses it and its line break (CR LF, CR or LF).
std::string_view NextLine(std::string_view& rest) {
    // A plain loop: find_first_of calls memchr once per byte of the text.
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n') {
        ++end;
    }
    if (end == rest.size()) {
        std::string_view const line = rest;
        rest = {};
        return line;
    }
    std::string_view const line = rest.substr(0, end);
    bool const crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crlf ? 2 : 1));
    return line;
}

} // namespace

namespace profile_text {

std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key) {
    auto const lines = SplitLines(text);
    Place const place = Locate(lines, section, key);
    if (!place.key_line) {
        return std::nullopt;
    }
    std::string_view const line = lines[*place.key_line];
    return std::string(CleanView(line.substr(line.find('=') + 1)));
}

std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value) {
    auto lines = SplitLines(text);
    Place const place = Locate(lines, section, key);
    std::string entry = std::string(TrimBlanks(key)) + "=" + OneLine(value);
    if (place.key_line) {
        lines[*place.key_line] = std::move(entry);
    } else if (place.section_found) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.insert_at), std::move(entry));
    } else {
        lines.push_back("[" + std::string(TrimBlanks(section)) + "]");
        lines.push_back(std::move(entry));
    }
    return JoinLines(lines);
}

std::optional<int> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
        if (text.front() == '-' || text.front() == '+') {
            return std::nullopt;
        }
    } else if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace profile_text

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view def) const {
    return ProfileReader(path_).ReadText(section, key, def);
}

int ProfileFile::ReadNumber(std::string_view section, std::string_view key, int def) const {
    return ProfileReader(path_).ReadNumber(section, key, def);
}

bool ProfileFile::ReadFlag(std::string_view section, std::string_view key, bool def) const {
    return ProfileReader(path_).ReadFlag(section, key, def);
}

void ProfileFile::WriteText(std::string_view section, std::string_view key, std::string_view value) const {
    WriteValues({{section, key, value}});
}

void ProfileFile::WriteValues(const std::vector<ProfileEntry>& entries) const {
    // A record that is there but cannot be read is not rebuilt from nothing: every other key would be lost.
    auto const bytes = ReadFileBytes(path_);
    std::error_code ec;
    if (!bytes && std::filesystem::exists(path_, ec)) {
        throw WriteError(path_);
    }
    std::string text = bytes ? DecodeFileText(*bytes) : std::string();
    for (auto const& entry : entries) {
        text = profile_text::Set(text, entry.section, entry.key, entry.value);
    }
    WriteFileAtomically(path_, EncodeWholeFile(text));
}

void ProfileFile::WriteNumber(std::string_view section, std::string_view key, int value) const {
    WriteText(section, key, std::to_string(value));
}

void ProfileFile::WriteFlag(std::string_view section, std::string_view key, bool value) const {
    WriteText(section, key, value ? "1" : "0");
}

ProfileReader::ProfileReader(const std::filesystem::path& path) {
    auto const bytes = ReadFileBytes(path);
    if (!bytes) {
        return;
    }
    exists_ = true;
    text_ = DecodeFileText(*bytes);
    // Keys before the first section, and those of a section whose name came before, do not count: a
    // read looks in the first section of a name only, as ProfileFile's writes do.
    bool counting = false;
    std::string_view rest = text_;
    while (!rest.empty()) {
        std::string_view const line = NextLine(rest);
        if (auto name = SectionName(line)) {
            std::string_view const trimmed = TrimBlanks(*name);
            counting = std::none_of(sections_.begin(), sections_.end(),
                                    [trimmed](std::string_view seen) { return EqualNoCase(seen, trimmed); });
            if (counting) {
                sections_.push_back(trimmed);
            }
            continue;
        }
        auto const eq = line.find('=');
        if (counting && eq != std::string_view::npos) {
            keys_.push_back({sections_.size() - 1, TrimBlanks(line.substr(0, eq)), line.substr(eq + 1)});
        }
    }
}

std::optional<std::string_view> ProfileReader::Find(std::string_view section, std::string_view key) const {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    auto const found = std::find_if(sections_.begin(), sections_.end(),
                                    [section](std::string_view name) { return EqualNoCase(name, section); });
    if (found == sections_.end()) {
        return std::nullopt;
    }
    auto const index = static_cast<std::size_t>(found - sections_.begin());
    for (auto const& entry : keys_) {
        if (entry.section == index && EqualNoCase(entry.name, key)) {
            return CleanView(entry.raw);
        }
    }
    return std::nullopt;
}

std::string ProfileReader::ReadText(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    auto const value = Find(section, key);
    return std::string(value ? *value : def);
}

int ProfileReader::ReadNumber(std::string_view section, std::string_view key, int def) const {
    auto const value = Find(section, key);
    return value ? profile_text::ParseNumber(*value).value_or(def) : def;
}

bool ProfileReader::ReadFlag(std::string_view section, std::string_view key, bool def) const {
    return ReadNumber(section, key, def ? 1 : 0) != 0;
}

} // namespace postrix
