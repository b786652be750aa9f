// Each catalogue's published rules for the fields it takes (patterns, lengths, lists of values), written
// out as our own table of checks.
#include "core/publish/CatalogueValues.h"
#include "core/publish/ManifestText.h"
#include "core/workspace/CodePage.h"

#include <algorithm>
#include <functional>

namespace postrix {
namespace {

struct Rule {
    std::string text; // what the catalogue asks, as the message says it
    std::function<bool(std::string_view)> ok;
};

struct Checked {
    std::string_view field;
    std::string value;
    Rule rule;
    bool required = false;
};

bool LengthIn(std::string_view v, std::size_t min, std::size_t max) {
    std::size_t const length = Utf8Length(v);
    return length >= min && length <= max;
}

bool AsciiWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool Control(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

Rule Length(std::size_t min, std::size_t max) {
    return {std::to_string(min) + " to " + std::to_string(max) + " characters",
            [=](std::string_view v) { return LengthIn(v, min, max); }};
}

Rule OneLineOf(std::size_t min, std::size_t max) {
    return {"one line of " + std::to_string(min) + " to " + std::to_string(max) + " characters",
            [=](std::string_view v) { return LengthIn(v, min, max) && !HasLineBreak(v); }};
}

// An address of the given schemes (lower case here, any case in the value), without spaces or breaks.
Rule Address(std::vector<std::string_view> schemes) {
    std::string text = "an address starting ";
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        text += std::string(i == 0                    ? ""
                            : i + 1 == schemes.size() ? " or "
                                                      : ", ") +
                std::string(schemes[i]) + "://";
    }
    return {text + ", at most 2048 characters, without spaces", [=](std::string_view v) {
                if (v.size() > 2048 || v.find_first_of(" \t\r\n") != std::string_view::npos ||
                    std::any_of(v.begin(), v.end(), Control)) {
                    return false;
                }
                std::string lowered(v);
                std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
                    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                });
                return std::any_of(schemes.begin(), schemes.end(), [&](std::string_view scheme) {
                    std::string const prefix = std::string(scheme) + "://";
                    return lowered.starts_with(prefix) && lowered.size() > prefix.size();
                });
            }};
}

Rule WebAddress() {
    return Address({"http", "https"});
}

template <std::size_t N>
Rule OneOf(const std::array<std::string_view, N>& values, std::vector<std::string_view> except = {}) {
    std::string text = "one of";
    std::vector<std::string_view> allowed;
    for (std::string_view value : values) {
        if (std::find(except.begin(), except.end(), value) == except.end()) {
            text += (allowed.empty() ? " " : ", ") + std::string(value);
            allowed.push_back(value);
        }
    }
    return {text, [=](std::string_view v) {
                return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
            }};
}

// A licence, not the distribution status the download sites ask for ("Freeware" is no licence).
Rule Licence(std::size_t min, std::size_t max) {
    return {"a licence (an SPDX identifier such as MIT, or the licence's name) of " + std::to_string(min) +
                " to " + std::to_string(max) + " characters, not a distribution status",
            [=](std::string_view v) {
                bool const status = std::find(kStatuses.begin(), kStatuses.end(), v) != kStatuses.end();
                return !status && LengthIn(v, min, max) && !HasLineBreak(v);
            }};
}

// winget: 2 to 8 parts of 1-32 characters joined by dots; no part holds a space, a dot or a character a
// file name cannot hold, since each part is a folder of the repository.
Rule WingetIdentifier() {
    return {"2 to 8 parts of 1 to 32 characters joined by dots, without spaces or \\ / : * ? \" < > |",
            [](std::string_view v) {
                if (v.size() > 128) {
                    return false;
                }
                std::size_t parts = 0;
                while (true) {
                    std::size_t const dot = v.find('.');
                    std::string_view const part = v.substr(0, dot);
                    bool const bad = std::any_of(part.begin(), part.end(), [](char c) {
                        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
                               std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
                    });
                    if (bad || !LengthIn(part, 1, 32) || HasLineBreak(part)) {
                        return false;
                    }
                    ++parts;
                    if (dot == std::string_view::npos) {
                        break;
                    }
                    v.remove_prefix(dot + 1);
                }
                return parts >= 2 && parts <= 8;
            }};
}

Rule WingetVersion() {
    return {"1 to 128 characters without \\ / : * ? \" < > | or line breaks", [](std::string_view v) {
                return !v.empty() && v.size() <= 128 && !HasLineBreak(v) &&
                       std::none_of(v.begin(), v.end(), [](char c) {
                           return Control(c) ||
                                  std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
                       });
            }};
}

Rule Tags(std::size_t most, std::size_t longest) {
    return {"at most " + std::to_string(most) + " tags, separated by commas, of at most " +
                std::to_string(longest) + " characters each",
            [=](std::string_view v) {
                std::size_t count = 0;
                while (!v.empty()) {
                    std::size_t const comma = v.find(',');
                    std::string_view tag = v.substr(0, comma);
                    while (!tag.empty() && tag.front() == ' ') {
                        tag.remove_prefix(1);
                    }
                    while (!tag.empty() && tag.back() == ' ') {
                        tag.remove_suffix(1);
                    }
                    if (!tag.empty() && (!LengthIn(tag, 1, longest) || HasLineBreak(tag))) {
                        return false;
                    }
                    count += tag.empty() ? 0 : 1;
                    v = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
                }
                return count <= most;
            }};
}

// NuGet's package id: words of letters, digits and "_" joined by ".", "-" or "_", at most 100 characters.
Rule NuGetId() {
    return {"at most 100 letters, digits and _, joined by . - or _ (no spaces)", [](std::string_view v) {
                if (v.empty() || v.size() > 100 || !AsciiWord(v.front()) || !AsciiWord(v.back())) {
                    return false;
                }
                for (std::size_t i = 0; i < v.size(); ++i) {
                    bool const joiner = v[i] == '.' || v[i] == '-';
                    if (!(AsciiWord(v[i]) || (joiner && AsciiWord(v[i + 1]) && AsciiWord(v[i - 1])))) {
                        return false;
                    }
                }
                return true;
            }};
}

bool NumberParts(std::string_view v, std::size_t least, std::size_t most) {
    std::size_t parts = 0;
    while (true) {
        std::size_t const dot = v.find('.');
        std::string_view const part = v.substr(0, dot);
        if (part.empty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        v.remove_prefix(dot + 1);
    }
    return parts >= least && parts <= most;
}

// NuGet's version: 1 to 4 numbers joined by dots, then an optional "-label" of letters, digits, "." and "-".
Rule NuGetVersion() {
    return {"1 to 4 numbers joined by dots, then an optional -label (letters, digits, . and -)",
            [](std::string_view v) {
                std::size_t const dash = v.find('-');
                std::string_view const label = dash == std::string_view::npos ? "" : v.substr(dash + 1);
                bool const labelOk = dash == std::string_view::npos ||
                                     (!label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
                                         return (AsciiWord(c) && c != '_') || c == '.' || c == '-';
                                     }));
                return labelOk && NumberParts(v.substr(0, dash), 1, 4);
            }};
}

// Scoop's version and app name: letters, digits and the `extra` characters only.
Rule ScoopWord(std::string_view what, std::string_view extra) {
    std::string listed;
    for (char c : extra) {
        listed += std::string(listed.empty() ? "" : " ") + c;
    }
    return {std::string(what) + " of letters, digits and " + listed, [=](std::string_view v) {
                return !v.empty() && std::all_of(v.begin(), v.end(), [&](char c) {
                    return AsciiWord(c) || extra.find(c) != std::string_view::npos;
                });
            }};
}

std::string Shown(std::string_view value) {
    constexpr std::size_t kShown = 60;
    std::string shown = SingleLine(Utf8Prefix(ValidUtf8(value), kShown));
    return "\"" + shown + (shown.size() < value.size() && Utf8Length(value) > kShown ? "...\"" : "\"");
}

} // namespace

std::vector<CatalogueFinding> CheckCatalogue(Catalogue catalogue, const PublishInput& input) {
    CatalogueValues const v = ValuesFor(catalogue, input);
    std::string const tagList = input.records.app.tags;
    std::vector<Checked> table;
    switch (catalogue) {
    case Catalogue::Winget:
        table = {
            {field::kPackageId, v.id, WingetIdentifier(), true},
            {field::kVersion, v.version, WingetVersion(), true},
            {field::kCompany, v.publisher, OneLineOf(2, 256), true},
            {field::kAppName, v.name, OneLineOf(2, 256), true},
            {field::kLicense, v.license, Licence(3, 512), true},
            {field::kLicenseUrl, v.licenseUrl, WebAddress()},
            {field::kShortDesc, v.shortDesc, OneLineOf(3, 256), true},
            {field::kLongDesc, v.description, Length(3, 10000)},
            {field::kAppUrl, v.homepage, WebAddress()},
            {field::kCompanyUrl, v.publisherUrl, WebAddress()},
            {field::kReleaseNotesUrl, v.releaseNotesUrl, WebAddress()},
            {field::kTags, tagList, Tags(16, 40)},
            {field::kInstallerType, v.installerType, OneOf(kInstallerTypes), true},
            {field::kArch, v.arch, OneOf(kArchitectures), true},
            {field::kDownload, v.url, WebAddress(), true},
            {field::kSilentArgs, v.silent, OneLineOf(1, 512), v.installerType == "exe"},
        };
        break;
    case Catalogue::Chocolatey:
        table = {
            {field::kPackageId, v.id, NuGetId(), true},
            {field::kVersion, v.version, NuGetVersion(), true},
            {field::kCompany, v.publisher, OneLineOf(1, 256), true},
            {field::kAppName, v.name, OneLineOf(1, 256), true},
            {field::kLongDesc, v.description.empty() ? v.shortDesc : v.description, Length(30, 4000), true},
            {field::kShortDesc, v.shortDesc, OneLineOf(0, 4000)},
            {field::kAppUrl, v.homepage, WebAddress(), true},
            {field::kLicenseUrl, v.licenseUrl, WebAddress()},
            {field::kReleaseNotesUrl, v.releaseNotesUrl, WebAddress()},
            {field::kTags, tagList, Tags(100, 50)},
            {field::kInstallerType, v.installerType, OneOf(kInstallerTypes, {"msix"}), true},
            {field::kDownload, v.url, Address({"http", "https", "ftp"}), true},
            {field::kSilentArgs, v.silent, OneLineOf(1, 512), v.installerType == "exe"},
        };
        break;
    case Catalogue::Scoop:
        table = {
            {field::kPackageId, v.id, ScoopWord("an app name", ".-_"), true},
            {field::kVersion, v.version, ScoopWord("a version", ".-+_"), true},
            {field::kShortDesc, v.shortDesc, OneLineOf(1, 1000), true},
            {field::kAppUrl, v.homepage, WebAddress(), true},
            {field::kLicense, v.license, Licence(1, 512), true},
            {field::kLicenseUrl, v.licenseUrl, WebAddress()},
            {field::kInstallerType, v.installerType, OneOf(kInstallerTypes), true},
            {field::kArch, v.arch, OneOf(kArchitectures), true},
            {field::kDownload, v.url, Address({"http", "https", "ftp"}), true},
            {field::kSilentArgs, v.silent, OneLineOf(1, 512), v.installerType == "exe"},
        };
        break;
    }
    std::string const name(CatalogueName(catalogue));
    std::vector<CatalogueFinding> out;
    for (const Checked& row : table) {
        if (row.value.empty()) {
            if (row.required) {
                std::string const when = row.field == field::kSilentArgs ? " for an exe installer" : "";
                out.push_back({std::string(row.field), "is empty: " + name + " requires one" + when});
            }
        } else if (!row.rule.ok(row.value)) {
            out.push_back({std::string(row.field),
                           "is " + Shown(row.value) + ": " + name + " requires " + row.rule.text});
        }
    }
    if (input.records.app.localpath.empty()) {
        out.push_back({std::string(field::kLocalPath), "is empty: " + name + " requires the file's SHA-256"});
    } else if (!input.file) {
        out.push_back({std::string(field::kLocalPath),
                       "names a file that cannot be read: " + name + " requires the file's SHA-256"});
    }
    bool const needsProgram = catalogue != Catalogue::Chocolatey && v.installerType == "zip";
    if (needsProgram && input.file && v.program.empty()) {
        out.push_back(
            {std::string(field::kLocalPath),
             "is a zip without one program to run (a single .exe, or one named as the application's "
             "8-character name): " +
                 name + " requires it"});
    }
    return out;
}

} // namespace postrix
