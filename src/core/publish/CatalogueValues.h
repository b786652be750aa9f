// The values a catalogue's files carry, taken once from the records, so that the check and the writers
// see the same text; and the App Info fields each comes from.
#pragma once

#include "core/publish/Catalogues.h"

#include <string>
#include <string_view>
#include <vector>

namespace postrix {

namespace field {
inline constexpr std::string_view kAppName = "General > Application Name";
inline constexpr std::string_view kVersion = "General > Version";
inline constexpr std::string_view kCompany = "Company Information > Company Name";
inline constexpr std::string_view kCompanyUrl = "Company Information > Company URL";
inline constexpr std::string_view kShortDesc = "Description > Short Description";
inline constexpr std::string_view kLongDesc = "Description > Long Description";
inline constexpr std::string_view kAppUrl = "Locations > Application Info URL";
inline constexpr std::string_view kDownload = "Locations > 32 Bit Download URL #1";
inline constexpr std::string_view kLocalPath = "Locations > Full Local Path to File Archive";
inline constexpr std::string_view kLicense = "Catalogues > Licence";
inline constexpr std::string_view kLicenseUrl = "Catalogues > Licence URL";
inline constexpr std::string_view kPackageId = "Catalogues > Package ID";
inline constexpr std::string_view kInstallerType = "Catalogues > Installer Type";
inline constexpr std::string_view kArch = "Catalogues > Architecture";
inline constexpr std::string_view kSilentArgs = "Catalogues > Silent Arguments";
inline constexpr std::string_view kTags = "Catalogues > Tags";
inline constexpr std::string_view kReleaseNotesUrl = "Catalogues > Release Notes URL";
} // namespace field

struct CatalogueValues {
    std::string id; // the package identifier (winget), id (Chocolatey) or app name (Scoop)
    std::string version;
    std::string publisher;
    std::string name;
    std::string license;
    std::string licenseUrl;
    std::string shortDesc;
    std::string description; // the long description, lines joined with '\n'
    std::string homepage;
    std::string publisherUrl;
    std::string releaseNotesUrl;
    std::string installerType;
    std::string arch;
    std::string url;
    std::string sha256;       // lower-case hex; empty when the local file cannot be read
    std::string silent;       // the record's, else the one the installer type is known to take
    std::string program;      // the program a zip holds or a portable download is
    std::string downloadName; // the last part of the download address' path
    std::vector<std::string> tags;
};

CatalogueValues ValuesFor(Catalogue catalogue, const PublishInput& input);

// A name that is safe as one folder or file name on every system: the characters Windows refuses in a
// name and control characters removed, no leading or trailing dots and spaces, never empty.
std::string SafeName(std::string_view text);

// The installer types and what winget, Chocolatey and Scoop know them as.
bool IsArchive(std::string_view installerType); // zip or portable: nothing is installed

// The files of each catalogue.
std::vector<ManifestFile> WingetFiles(const CatalogueValues& values);
std::vector<ManifestFile> ChocolateyFiles(const CatalogueValues& values);
std::vector<ManifestFile> ScoopFiles(const CatalogueValues& values);

} // namespace postrix
