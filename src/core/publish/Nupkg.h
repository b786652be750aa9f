// A NuGet package (.nupkg) as Chocolatey takes it: an Open Packaging Conventions zip with the nuspec at its
// root, its content types, its relationships and its core properties.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace postrix {

// An XML document as the package's files hold it: UTF-8, indented by two spaces.
std::string XmlDocumentText(const pugi::xml_document& xml);

struct NupkgContent {
    std::string id; // a safe file name
    std::string nuspec;
    std::vector<std::pair<std::string, std::string>> tools; // file name under tools/, bytes
    std::string creator;
    std::string description;
    std::string version;
    std::string keywords;
};

// The package's bytes. Throws std::runtime_error when the zip cannot be made.
std::string BuildNupkg(const NupkgContent& content);

} // namespace postrix
