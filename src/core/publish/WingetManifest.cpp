// winget's multi-file manifests (version, default locale, installer) in the community repository's layout.
// Every value is a YAML double-quoted scalar; the keys are the program's own.
#include "core/publish/CatalogueValues.h"
#include "core/publish/ManifestText.h"
#include "core/workspace/CodePage.h"

#include <algorithm>

namespace postrix {
namespace {

constexpr std::string_view kManifestVersion = "1.10.0";
constexpr std::string_view kLocale = "en-US";

class Yaml {
public:
    explicit Yaml(std::string_view schema) {
        text_ = "# yaml-language-server: $schema=https://aka.ms/winget-manifest." + std::string(schema) +
                "." + std::string(kManifestVersion) + ".schema.json\n\n";
    }
    // A key and its value; an empty value is left out, as the format wants for optional fields. A list
    // item's first key is written by Line, always.
    Yaml& Key(std::string_view key, std::string_view value, std::string_view indent = "") {
        if (!value.empty()) {
            text_ += std::string(indent) + std::string(key) + ": " + YamlQuoted(value) + "\n";
        }
        return *this;
    }
    Yaml& Line(std::string_view line) {
        text_ += std::string(line) + "\n";
        return *this;
    }
    std::string Done(std::string_view type) {
        Key("ManifestType", type);
        Key("ManifestVersion", kManifestVersion);
        return text_;
    }

private:
    std::string text_;
};

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

} // namespace

std::vector<ManifestFile> WingetFiles(const CatalogueValues& v) {
    // manifests/<first letter, lower case>/<each part of the identifier>/<version>/
    std::filesystem::path folder = "manifests";
    std::string first = SafeName(Utf8Prefix(ValidUtf8(v.id), 1));
    std::transform(first.begin(), first.end(), first.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    folder /= first;
    for (std::size_t start = 0;;) {
        std::size_t const dot = v.id.find('.', start);
        folder /= SafeName(v.id.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    folder /= SafeName(v.version);
    std::string const base = SafeName(v.id);

    std::string version = Yaml("version")
                              .Key("PackageIdentifier", v.id)
                              .Key("PackageVersion", v.version)
                              .Key("DefaultLocale", kLocale)
                              .Done("version");

    Yaml locale("defaultLocale");
    locale.Key("PackageIdentifier", v.id)
        .Key("PackageVersion", v.version)
        .Key("PackageLocale", kLocale)
        .Key("Publisher", v.publisher)
        .Key("PublisherUrl", v.publisherUrl)
        .Key("PackageName", v.name)
        .Key("PackageUrl", v.homepage)
        .Key("License", v.license)
        .Key("LicenseUrl", v.licenseUrl)
        .Key("ShortDescription", v.shortDesc)
        .Key("Description", v.description);
    if (!v.tags.empty()) {
        locale.Line("Tags:");
        for (const std::string& tag : v.tags) {
            locale.Line("- " + YamlQuoted(tag));
        }
    }
    locale.Key("ReleaseNotesUrl", v.releaseNotesUrl);

    Yaml installer("installer");
    installer.Key("PackageIdentifier", v.id).Key("PackageVersion", v.version);
    if (v.installerType == "zip") {
        installer.Key("InstallerType", "zip")
            .Key("NestedInstallerType", "portable")
            .Line("NestedInstallerFiles:");
        // A path inside the archive, in Windows' own form.
        std::string inside = v.program;
        std::replace(inside.begin(), inside.end(), '/', '\\');
        installer.Line("- RelativeFilePath: " + YamlQuoted(inside));
    } else {
        installer.Key("InstallerType", v.installerType);
    }
    if (!v.silent.empty()) {
        installer.Line("InstallerSwitches:")
            .Key("Silent", v.silent, "  ")
            .Key("SilentWithProgress", v.silent, "  ");
    }
    installer.Line("Installers:")
        .Line("- Architecture: " + YamlQuoted(v.arch))
        .Key("InstallerUrl", v.url, "  ")
        .Key("InstallerSha256", Upper(v.sha256), "  ");

    return {
        {folder / (base + ".yaml"), version},
        {folder / (base + ".locale." + std::string(kLocale) + ".yaml"), locale.Done("defaultLocale")},
        {folder / (base + ".installer.yaml"), installer.Done("installer")},
    };
}

} // namespace postrix
