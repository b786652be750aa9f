// Fuzz target: the catalogue writers' escaping, over random field values.
//
// Input: one byte of switches (installer type, architecture), then NUL-separated pieces: the values of the
// fields in the order of kFields below (missing pieces are empty; the long description is its piece split
// at line feeds). The expansion corpus is its seed: the same shape of switches and values.
//
// Invariants: a YAML scalar is one line of printable text inside double quotes, and reading its escapes
// back gives the value (as valid UTF-8); a PowerShell literal is one line whose quotes come only in pairs,
// and reading it back gives the value on one line; every line of a winget manifest is a comment, a key
// alone, a key with one such scalar or a list item of one; every line of the install script is a fixed line
// or a hashtable row holding one literal; the nuspec is XML and the Scoop manifest JSON that give the values
// back; no file path leaves the output folder.
#include "FuzzCheck.h"

#include "core/publish/Catalogues.h"
#include "core/publish/ManifestText.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::fuzz::Check;

constexpr std::array<std::string postrix::AppRecord::*, 10> kFields = {
    &postrix::AppRecord::shortdesc,      &postrix::AppRecord::license,    &postrix::AppRecord::silentargs,
    &postrix::AppRecord::tags,           &postrix::AppRecord::dl1_32,     &postrix::AppRecord::version,
    &postrix::AppRecord::packageid,      &postrix::AppRecord::licenseurl, &postrix::AppRecord::appurl,
    &postrix::AppRecord::releasenotesurl};

int Hex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A YAML double-quoted scalar read back, by YAML's own escapes for such scalars; nothing when it is
// not one (an unescaped quote or backslash, a raw control character).
std::optional<std::string> ReadYamlScalar(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        return std::nullopt;
    }
    s = s.substr(1, s.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto const c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F || c == '"') {
            return std::nullopt;
        }
        if (c != '\\') {
            out.push_back(s[i]);
            continue;
        }
        if (++i == s.size()) {
            return std::nullopt;
        }
        int digits = 0;
        switch (s[i]) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'N':
            out += "\xC2\x85";
            break;
        case 'L':
            out += "\xE2\x80\xA8";
            break;
        case 'P':
            out += "\xE2\x80\xA9";
            break;
        case 'x':
            digits = 2;
            break;
        case 'u':
            digits = 4;
            break;
        default:
            return std::nullopt;
        }
        if (digits > 0) {
            std::uint32_t cp = 0;
            for (int d = 0; d < digits; ++d) {
                int const h = i + 1 < s.size() ? Hex(s[++i]) : -1;
                if (h < 0) {
                    return std::nullopt;
                }
                cp = cp * 16 + static_cast<std::uint32_t>(h);
            }
            AppendUtf8(out, cp);
        }
    }
    return out;
}

bool IsQuote(std::string_view s, std::size_t i, std::size_t& length) {
    if (s[i] == '\'') {
        length = 1;
        return true;
    }
    bool const typographic = s.substr(i, 2) == "\xE2\x80" && i + 2 < s.size() &&
                             static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
                             static_cast<unsigned char>(s[i + 2]) <= 0x9B;
    length = typographic ? 3 : 0;
    return typographic;
}

// A PowerShell single-quoted literal at the start of `s`, read as PowerShell reads it; the rest after it.
std::optional<std::pair<std::string, std::string_view>> ReadPowerShellLiteral(std::string_view s) {
    std::size_t length = 0;
    if (s.empty() || !IsQuote(s, 0, length)) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = length; i < s.size();) {
        if (s[i] == '\n' || s[i] == '\r') {
            return std::nullopt;
        }
        if (IsQuote(s, i, length)) {
            std::size_t next = 0;
            if (i + length < s.size() && IsQuote(s, i + length, next)) {
                out += s.substr(i, length);
                i += length + next;
                continue;
            }
            return std::make_pair(out, s.substr(i + length));
        }
        out.push_back(s[i++]);
    }
    return std::nullopt;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

void CheckYamlLine(std::string_view line) {
    if (line.empty() || line.front() == '#') {
        return;
    }
    std::size_t start = line.find_first_not_of(' ');
    Check(start != std::string_view::npos, "a YAML line holds a key");
    if (line.substr(start, 2) == "- ") {
        start += 2;
        if (line.substr(start, 1) == "\"") {
            Check(ReadYamlScalar(line.substr(start)).has_value(), "a list item is one scalar");
            return;
        }
    }
    std::size_t const colon = line.find(':', start);
    Check(colon != std::string_view::npos, "a YAML line holds a key");
    for (char c : line.substr(start, colon - start)) {
        Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), "a key is a word");
    }
    std::string_view const rest = line.substr(colon + 1);
    if (!rest.empty()) {
        Check(rest.front() == ' ' && ReadYamlScalar(rest.substr(1)).has_value(), "a value is one scalar");
    }
}

void CheckScript(std::string_view script) {
    constexpr std::array<std::string_view, 10> kFixed = {
        "$ErrorActionPreference = 'Stop'",
        "$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition",
        "",
        "$packageArgs = @{",
        "}",
        "Install-ChocolateyPackage @packageArgs",
        "Install-ChocolateyZipPackage @packageArgs",
        "Get-ChocolateyWebFile @packageArgs",
        "  validExitCodes = @(0, 3010, 1641)",
        "  unzipLocation  = $toolsDir"};
    for (std::string_view line : Lines(script)) {
        if (std::find(kFixed.begin(), kFixed.end(), line) != kFixed.end()) {
            continue;
        }
        constexpr std::string_view kUninstall = "Uninstall-ChocolateyZipPackage -PackageName ";
        constexpr std::string_view kZipName = " -ZipFileName ";
        if (line.starts_with(kUninstall)) {
            auto const id = ReadPowerShellLiteral(line.substr(kUninstall.size()));
            Check(id && id->second.starts_with(kZipName), "the uninstall line holds two literals");
            auto const file = ReadPowerShellLiteral(id->second.substr(kZipName.size()));
            Check(file && file->second.empty(), "nothing follows the last literal");
            continue;
        }
        std::size_t const equals = line.find("= ");
        Check(line.starts_with("  ") && equals != std::string_view::npos, "a script line is a hashtable row");
        std::string_view value = line.substr(equals + 2);
        if (value.starts_with("Join-Path $toolsDir ")) {
            value.remove_prefix(20);
        }
        auto const literal = ReadPowerShellLiteral(value);
        Check(literal && literal->second.empty(), "a row's value is one literal and nothing else");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view const input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        std::size_t const nul = input.find('\0', start);
        pieces.emplace_back(
            input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        if (nul == std::string_view::npos) {
            break;
        }
        start = nul + 1;
    }
    pieces.resize(kFields.size() + 1);

    postrix::PublishInput publish;
    postrix::AppRecord& app = publish.records.app;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        app.*kFields[i] = pieces[i];
    }
    for (std::string_view rest = pieces.back();;) {
        std::size_t const end = rest.find('\n');
        app.longdesc.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    app.installertype = std::string(postrix::kInstallerTypes[data[0] % postrix::kInstallerTypes.size()]);
    app.arch = std::string(postrix::kArchitectures[(data[0] >> 4) % postrix::kArchitectures.size()]);
    publish.records.appName = pieces[0];
    publish.records.companyName = pieces[1];
    publish.file = postrix::FileDigest{std::string(64, 'a'), 1, {}};
    publish.zipPrograms = {pieces[2]};

    for (const std::string& value : pieces) {
        auto const back = ReadYamlScalar(postrix::YamlQuoted(value));
        Check(back && *back == postrix::ValidUtf8(value), "a YAML scalar reads back as its value");
        auto const literal = ReadPowerShellLiteral(postrix::PowerShellQuoted(value));
        Check(literal && literal->second.empty() &&
                  literal->first == postrix::SingleLine(postrix::ValidUtf8(value)),
              "a PowerShell literal reads back as its value on one line");
    }

    using postrix::Catalogue;
    for (Catalogue catalogue : {Catalogue::Winget, Catalogue::Chocolatey, Catalogue::Scoop}) {
        for (const postrix::ManifestFile& file : postrix::CatalogueFiles(catalogue, publish)) {
            Check(file.path.is_relative(), "a path is relative");
            for (const auto& part : file.path) {
                Check(part != ".." && part != "." && !part.empty(), "a path stays in the output folder");
            }
            std::string const name = file.path.filename().string();
            if (name.ends_with(".yaml")) {
                for (std::string_view line : Lines(file.bytes)) {
                    CheckYamlLine(line);
                }
            } else if (name.ends_with(".ps1")) {
                CheckScript(file.bytes);
            } else if (name.ends_with(".nuspec")) {
                pugi::xml_document xml;
                // Text of white space alone is text too, as any XML reader but this one by default gives it.
                Check(xml.load_buffer(file.bytes.data(), file.bytes.size(),
                                      pugi::parse_default | pugi::parse_ws_pcdata),
                      "the nuspec is XML");
                std::string const summary =
                    xml.child("package").child("metadata").child("summary").text().get();
                Check(summary == postrix::XmlText(app.shortdesc), "the nuspec gives the summary back");
            } else if (name.ends_with(".json")) {
                auto const json = nlohmann::json::parse(file.bytes, nullptr, false);
                Check(!json.is_discarded(), "the Scoop manifest is JSON");
                Check(json["description"] == postrix::ValidUtf8(app.shortdesc),
                      "the JSON gives the description back");
            }
        }
    }
    return 0;
}
