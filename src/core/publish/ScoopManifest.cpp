// Scoop's app manifest for a bucket, written as JSON by the JSON library, which escapes every value.
#include "core/publish/CatalogueValues.h"
#include "core/publish/ManifestText.h"

#include <nlohmann/json.hpp>

namespace postrix {
namespace {

using Json = nlohmann::ordered_json;

std::string_view ScoopArchitecture(std::string_view arch) {
    if (arch == "x64") {
        return "64bit";
    }
    if (arch == "x86") {
        return "32bit";
    }
    return arch == "arm64" ? "arm64" : "";
}

// The text with each `from` replaced by `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A regular expression matching `text` literally.
std::string RegexLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

std::vector<ManifestFile> ScoopFiles(const CatalogueValues& values) {
    auto text = [](std::string_view value) { return ValidUtf8(value); };
    CatalogueValues const& v = values;
    Json manifest = Json::object();
    manifest["version"] = text(v.version);
    manifest["description"] = text(v.shortDesc);
    manifest["homepage"] = text(v.homepage);
    if (v.licenseUrl.empty()) {
        manifest["license"] = text(v.license);
    } else {
        manifest["license"] = {{"identifier", text(v.license)}, {"url", text(v.licenseUrl)}};
    }
    Json download = {{"url", text(v.url)}, {"hash", text(v.sha256)}};
    std::string_view const arch = ScoopArchitecture(v.arch);
    if (arch.empty()) {
        manifest.update(download);
    } else {
        manifest["architecture"] = {{std::string(arch), download}};
    }
    if (IsArchive(v.installerType)) {
        manifest["bin"] = text(v.program);
        manifest["shortcuts"] = Json::array({Json::array({text(v.program), text(v.name)})});
    } else {
        manifest["installer"] = {{"file", text(v.downloadName)}, {"args", text(v.silent)}};
    }
    // When the download's name holds the version, the home page is expected to link the next one by a
    // name of the same shape; when the address holds it, the next address is this one with the version put
    // in.
    if (!v.version.empty() && v.downloadName.find(v.version) != std::string::npos) {
        std::string const pattern =
            Replaced(RegexLiteral(v.downloadName), RegexLiteral(v.version), "([\\d.]+)");
        manifest["checkver"] = {{"url", text(v.homepage)}, {"regex", text(pattern)}};
    }
    // Only the path names the version: "1" in the host "h1.example" is no version.
    std::size_t const scheme = v.url.find("://");
    std::size_t const path = v.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string const host = v.url.substr(0, path);
    std::string const rest = path == std::string::npos ? std::string{} : v.url.substr(path);
    if (!v.version.empty() && rest.find(v.version) != std::string::npos) {
        Json next = {{"url", text(host + Replaced(rest, v.version, "$version"))}};
        if (arch.empty()) {
            manifest["autoupdate"] = next;
        } else {
            manifest["autoupdate"] = {{"architecture", {{std::string(arch), next}}}};
        }
    }
    std::string bytes = manifest.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
    return {{SafeName(v.id) + ".json", std::move(bytes)}};
}

} // namespace postrix
