// Fuzz target: the profile-file rules on whatever bytes a "settings.dat" or a site's ".ini" may hold.
//
// Invariants: decoding gives UTF-8; a read value is one line of at most 1023 characters; numbers parse
// exactly by the stored-number rules; a value written reads back (in memory and after the trip through
// the file's encoding); writing ends every line with CR LF, is idempotent and leaves other keys alone.
#include "FuzzCheck.h"

#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/ProfileFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using postrix::fuzz::Check;
namespace profile_text = postrix::profile_text;

struct Name {
    std::string_view section;
    std::string_view key;
};

// Names the program uses, in the casings and spacing that files found in the wild have.
constexpr std::array<Name, 6> kNames = {{
    {"SETTINGS", "PORT"},
    {"settings", "ftpretries"},
    {"SETTINGS", "PROXYPASSWORD"},
    {"Engine", "HTTP_URL"},
    {" Secrets ", " PROXYPASSWORD@/home/user/postrix "},
    {"NewSettings", "Convert210"},
}};

bool IsDigit(char c, int base) {
    if (c >= '0' && c <= '9') {
        return true;
    }
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// The stored-number rule written out a second way: "0x"/"0X" and hex digits when longer than two
// characters, else one optional sign and decimal digits; only values of the signed 32-bit range.
std::optional<int> ExpectedNumber(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c, base)) {
            return std::nullopt;
        }
        int const digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + digit;
        if (value > (std::int64_t{1} << 32)) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void CheckNumber(std::string_view text) {
    Check(profile_text::ParseNumber(text) == ExpectedNumber(text),
          "ParseNumber follows the stored-number rule");
}

void CheckReadValue(const std::optional<std::string>& value) {
    if (!value) {
        return;
    }
    Check(value->find_first_of("\r\n") == std::string::npos, "a read value is one line");
    Check(postrix::IsValidUtf8(*value), "a read value is UTF-8");
    Check(postrix::Utf8Length(*value) <= postrix::ProfileFile::kMaxValueLength,
          "a read value is cut at 1023");
    CheckNumber(*value);
}

// A value reads back exactly when nothing of it is taken for blanks or quotes around it.
bool ReadsBackAsWritten(std::string_view value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!value.empty() && (blank(value.front()) || blank(value.back()))) {
        return false;
    }
    bool const quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return !quoted;
}

using Values = std::array<std::optional<std::string>, kNames.size()>;

// `before` holds what each of kNames reads as in `text`.
void CheckWrite(const std::string& text, const Values& before, std::size_t index, const std::string& value) {
    const Name& name = kNames[index];
    std::string const written = profile_text::Set(text, name.section, name.key, value);
    Check(written.size() >= 2 && written.ends_with("\r\n"), "a written file ends CR LF");
    for (std::size_t pos = written.find_first_of("\r\n"); pos != std::string::npos;
         pos = written.find_first_of("\r\n", pos + 2)) {
        Check(written.compare(pos, 2, "\r\n") == 0, "every line of a written file ends CR LF");
    }
    Check(profile_text::Set(written, name.section, name.key, value) == written,
          "writing twice changes nothing");

    auto const read = profile_text::Find(written, name.section, name.key);
    Check(read.has_value(), "a written key is found");
    CheckReadValue(read);
    if (ReadsBackAsWritten(value)) {
        std::string const expected(postrix::Utf8Prefix(value, postrix::ProfileFile::kMaxValueLength));
        Check(*read == expected, "a written value reads back");
        // What ProfileFile does on disk: encode for the file, decode when reading it again.
        std::string const reread = postrix::DecodeFileText(postrix::EncodeFileText(written));
        Check(profile_text::Find(reread, name.section, name.key) == expected,
              "a written value reads back from the file's bytes");
    }
    // The names of kNames are pairwise different keys, so every other one must read as before.
    for (std::size_t other = 0; other < kNames.size(); ++other) {
        if (other != index) {
            Check(profile_text::Find(written, kNames[other].section, kNames[other].key) == before[other],
                  "writing a key leaves the other keys alone");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    std::string const text = postrix::DecodeFileText(bytes);
    Check(postrix::IsValidUtf8(text), "decoded text is UTF-8");

    Values before;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        before[i] = profile_text::Find(text, kNames[i].section, kNames[i].key);
        CheckReadValue(before[i]);
    }

    auto const lines = postrix::SplitLines(text);
    for (std::size_t i = 0; i < lines.size() && i < 64; ++i) {
        std::string_view const line = lines[i];
        CheckNumber(line);
        if (auto const eq = line.find('='); eq != std::string_view::npos) {
            CheckNumber(line.substr(eq + 1));
        }
    }
    // The values written are the file's own first lines, so the fuzzer steers them as much as the file.
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) {
        CheckWrite(text, before, i % kNames.size(), lines[i]);
    }
    CheckWrite(text, before, lines.size() % kNames.size(), "");
    return 0;
}
