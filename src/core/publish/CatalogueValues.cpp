#include "core/publish/CatalogueValues.h"

#include "core/net/ZipReader.h"
#include "core/publish/ManifestText.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace postrix {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

std::string Trimmed(std::string_view text) {
    std::size_t const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// One part of a winget identifier made from a name: what the identifier's parts may not hold left out
// ("Acme Software" gives "AcmeSoftware").
std::string IdentifierPart(std::string_view name) {
    std::string out;
    for (char c : name) {
        bool const refused = static_cast<unsigned char>(c) < 0x21 || c == 0x7F ||
                             std::string_view(".\\/:*?\"<>|").find(c) != std::string_view::npos;
        if (!refused) {
            out.push_back(c);
        }
    }
    return out;
}

// Chocolatey's and Scoop's habit: lower case, words joined by "-" ("Zip Tool" gives "zip-tool").
std::string DashedName(std::string_view name) {
    std::string out;
    for (char c : Lowered(name)) {
        bool const keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            out.push_back(c);
        } else if (!out.empty() && out.back() != '-') {
            out.push_back('-');
        }
    }
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
    }
    return out;
}

std::vector<std::string> SplitTags(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        std::size_t const comma = list.find(',');
        std::string tag = Trimmed(list.substr(0, comma));
        if (!tag.empty()) {
            out.push_back(std::move(tag));
        }
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i ? "\n" : "") + lines[i];
    }
    // Trailing empty lines are the editor's, not the text's.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

std::string DownloadName(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    std::size_t const scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    std::size_t const slash = url.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string(url.substr(slash + 1));
}

std::string Stem(std::string_view path) {
    std::size_t const slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return Lowered(name.substr(0, name.rfind('.')));
}

// The program of a zip: the one named as the application's short file name, else its only program.
std::string ZipProgram(const PublishInput& input) {
    std::vector<std::string> const& programs = input.zipPrograms;
    for (std::string_view wanted : {input.records.app.char8name, input.records.appName}) {
        auto const named = std::find_if(programs.begin(), programs.end(), [&](const std::string& p) {
            return !wanted.empty() && Stem(p) == Lowered(wanted);
        });
        if (named != programs.end()) {
            return *named;
        }
    }
    return programs.size() == 1 ? programs.front() : std::string{};
}

// What each kind of installer is known to take for a run without questions; a plain exe has no such
// convention, so its arguments must be given.
std::string KnownSilentArguments(std::string_view type) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKnown = {{
        {"inno", "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-"},
        {"nullsoft", "/S"},
        {"msi", "/qn /norestart"},
        {"wix", "/qn /norestart"},
        {"burn", "/quiet /norestart"},
    }};
    for (auto const& [name, arguments] : kKnown) {
        if (name == type) {
            return std::string(arguments);
        }
    }
    return {};
}

} // namespace

std::string_view CatalogueName(Catalogue catalogue) {
    switch (catalogue) {
    case Catalogue::Winget:
        return "winget";
    case Catalogue::Chocolatey:
        return "Chocolatey";
    case Catalogue::Scoop:
        break;
    }
    return "Scoop";
}

std::optional<Catalogue> CatalogueNamed(std::string_view name) {
    for (Catalogue catalogue : {Catalogue::Winget, Catalogue::Chocolatey, Catalogue::Scoop}) {
        if (Lowered(CatalogueName(catalogue)) == name) {
            return catalogue;
        }
    }
    return std::nullopt;
}

bool IsArchive(std::string_view installerType) {
    return installerType == "zip" || installerType == "portable";
}

std::string SafeName(std::string_view text) {
    std::string out;
    for (char c : ValidUtf8(text)) {
        bool const refused = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                             std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        if (!refused) {
            out.push_back(c);
        }
    }
    std::size_t const first = out.find_first_not_of(". ");
    out = first == std::string::npos ? std::string{}
                                     : out.substr(first, out.find_last_not_of(". ") - first + 1);
    return out.empty() ? "_" : out;
}

PublishInput ReadPublishInput(PadRecords records) {
    PublishInput input;
    input.records = std::move(records);
    std::filesystem::path const local = input.records.app.localpath;
    if (input.records.app.localpath.empty()) {
        return input;
    }
    input.file = DigestFile(local);
    if (input.file && input.records.app.installertype == "zip") {
        try {
            ZipReader const zip(local);
            for (const ZipMember& member : zip.Members()) {
                if (!member.directory && Lowered(member.name).ends_with(".exe")) {
                    input.zipPrograms.push_back(member.name);
                }
            }
        } catch (const ZipReadError&) {
            // Not a readable zip: no program is found in it, which the check reports.
        }
    }
    return input;
}

CatalogueValues ValuesFor(Catalogue catalogue, const PublishInput& input) {
    AppRecord const& a = input.records.app;
    CatalogueValues v;
    if (!a.packageid.empty()) {
        v.id = a.packageid;
    } else if (catalogue == Catalogue::Winget) {
        std::string const company = IdentifierPart(input.records.companyName);
        std::string const app = IdentifierPart(input.records.appName);
        v.id = company.empty() ? app : company + "." + app;
    } else {
        v.id = DashedName(input.records.appName);
    }
    v.version = a.version;
    v.publisher = input.records.companyName;
    v.name = input.records.appName;
    v.license = a.license;
    v.licenseUrl = a.licenseurl;
    v.shortDesc = a.shortdesc;
    v.description = Joined(a.longdesc);
    v.homepage = a.appurl;
    v.publisherUrl = input.records.company.pubpage;
    v.releaseNotesUrl = a.releasenotesurl;
    v.installerType = a.installertype;
    v.arch = a.arch;
    v.url = a.dl1_32;
    v.sha256 = input.file ? input.file->sha256 : std::string{};
    v.silent = a.silentargs;
    if (v.silent.empty() && catalogue != Catalogue::Winget) {
        v.silent = KnownSilentArguments(a.installertype);
    }
    v.downloadName = DownloadName(a.dl1_32);
    if (a.installertype == "zip") {
        v.program = ZipProgram(input);
    } else if (a.installertype == "portable") {
        v.program = v.downloadName;
    }
    v.tags = SplitTags(a.tags);
    return v;
}

std::vector<ManifestFile> CatalogueFiles(Catalogue catalogue, const PublishInput& input) {
    CatalogueValues const values = ValuesFor(catalogue, input);
    switch (catalogue) {
    case Catalogue::Winget:
        return WingetFiles(values);
    case Catalogue::Chocolatey:
        return ChocolateyFiles(values);
    case Catalogue::Scoop:
        break;
    }
    return ScoopFiles(values);
}

void WriteCatalogueFiles(const std::filesystem::path& folder, const std::vector<ManifestFile>& files) {
    for (const ManifestFile& file : files) {
        std::filesystem::path const target = folder / file.path;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            throw WriteError(target.parent_path(), ec.value());
        }
        WriteFileAtomically(target, file.bytes);
    }
}

} // namespace postrix
