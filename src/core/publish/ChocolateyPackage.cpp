// Chocolatey's package: its source folder (the nuspec and the install scripts) and the .nupkg made from it,
// an Open Packaging Conventions zip. XML goes through the XML library; every value in a script is a
// PowerShell single-quoted literal, so no value is ever expanded or run.
#include "core/publish/CatalogueValues.h"
#include "core/publish/ManifestText.h"
#include "core/publish/Nupkg.h"

#include <pugixml.hpp>

namespace postrix {
namespace {

void Element(pugi::xml_node parent, const char* name, std::string_view value) {
    if (!value.empty()) {
        parent.append_child(name).text().set(XmlText(value).c_str());
    }
}

pugi::xml_node Root(pugi::xml_document& xml, const char* name, const char* ns) {
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = xml.append_child(name);
    root.append_attribute("xmlns") = ns;
    return root;
}

// Chocolatey's tags are one list separated by spaces: each tag's own spaces become dashes.
std::string TagList(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& tag : tags) {
        std::string word = SingleLine(tag);
        for (char& c : word) {
            c = c == ' ' ? '-' : c;
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

std::string Description(const CatalogueValues& v) {
    return v.description.empty() ? v.shortDesc : v.description;
}

std::string Nuspec(const CatalogueValues& v) {
    pugi::xml_document xml;
    pugi::xml_node package =
        Root(xml, "package", "http://schemas.microsoft.com/packaging/2015/06/nuspec.xsd");
    pugi::xml_node meta = package.append_child("metadata");
    Element(meta, "id", v.id);
    Element(meta, "version", v.version);
    Element(meta, "title", v.name);
    Element(meta, "authors", v.publisher);
    Element(meta, "projectUrl", v.homepage);
    Element(meta, "licenseUrl", v.licenseUrl);
    meta.append_child("requireLicenseAcceptance").text().set("false");
    Element(meta, "description", Description(v));
    Element(meta, "summary", v.shortDesc);
    Element(meta, "releaseNotes", v.releaseNotesUrl);
    Element(meta, "tags", TagList(v.tags));
    pugi::xml_node file = package.append_child("files").append_child("file");
    file.append_attribute("src") = "tools\\**";
    file.append_attribute("target") = "tools";
    return XmlDocumentText(xml);
}

// A hashtable row "  name = 'value'", aligned as Chocolatey's own templates are.
std::string Row(std::string_view name, std::string_view value) {
    std::string row = "  " + std::string(name);
    row.append(name.size() < 15 ? 15 - name.size() : 1, ' ');
    return row + "= " + PowerShellQuoted(value) + "\n";
}

std::string FileType(std::string_view installerType) {
    return installerType == "msi" || installerType == "wix" ? "msi" : "exe";
}

std::string InstallScript(const CatalogueValues& v) {
    std::string script = "$ErrorActionPreference = 'Stop'\n";
    script += "$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition\n\n";
    script += "$packageArgs = @{\n";
    script += Row("packageName", v.id);
    if (v.installerType == "zip") {
        script += "  unzipLocation  = $toolsDir\n";
    }
    script += Row("url", v.url);
    script += Row("checksum", v.sha256);
    script += Row("checksumType", "sha256");
    if (v.installerType == "portable") {
        script += "  fileFullPath   = Join-Path $toolsDir " + PowerShellQuoted(v.program) + "\n";
    } else if (!IsArchive(v.installerType)) {
        script += Row("fileType", FileType(v.installerType));
        script += Row("silentArgs", v.silent);
        script += "  validExitCodes = @(0, 3010, 1641)\n";
    }
    script += "}\n\n";
    if (v.installerType == "zip") {
        return script + "Install-ChocolateyZipPackage @packageArgs\n";
    }
    if (v.installerType == "portable") {
        return script + "Get-ChocolateyWebFile @packageArgs\n";
    }
    return script + "Install-ChocolateyPackage @packageArgs\n";
}

// Chocolatey removes what it installed from an installer by the installer's own uninstall entry, and a
// portable program with the package folder; what a zip unpacked is removed by name.
std::string UninstallScript(const CatalogueValues& v) {
    return "$ErrorActionPreference = 'Stop'\n\nUninstall-ChocolateyZipPackage -PackageName " +
           PowerShellQuoted(v.id) + " -ZipFileName " + PowerShellQuoted(v.downloadName) + "\n";
}

} // namespace

std::vector<ManifestFile> ChocolateyFiles(const CatalogueValues& v) {
    std::string const id = SafeName(v.id);
    std::filesystem::path const source = id;
    std::vector<ManifestFile> files = {
        {source / (id + ".nuspec"), Nuspec(v)},
        {source / "tools" / "chocolateyInstall.ps1", InstallScript(v)},
    };
    if (v.installerType == "zip") {
        files.push_back({source / "tools" / "chocolateyUninstall.ps1", UninstallScript(v)});
    }
    NupkgContent content{id, files[0].bytes, {}, v.publisher, Description(v), v.version, TagList(v.tags)};
    for (std::size_t i = 1; i < files.size(); ++i) {
        content.tools.push_back({files[i].path.filename().string(), files[i].bytes});
    }
    files.push_back({id + "." + SafeName(v.version) + ".nupkg", BuildNupkg(content)});
    return files;
}

} // namespace postrix
