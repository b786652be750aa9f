// AppRecord: one application the user publishes, as its record file, ".lds" and ".nts" hold it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

struct AppRecord {
    std::string company; // "CONAME" of section "COMPANY"
    std::string filename;
    std::string char8name;
    std::string version;
    std::string day;
    std::string month;
    std::string year;
    std::string platforms;
    std::string diststatus;
    std::string bytesize32;
    std::string instsize32;
    std::string bytesize16;
    std::string instsize16;
    std::string price;
    std::string status;
    std::string eval;
    std::string expiredate;
    std::string expireafter;
    std::string installer;
    std::string appurl;
    std::string dl1_32, dl2_32, dl3_32, dl4_32;
    std::string dl1_16, dl2_16, dl3_16, dl4_16;
    std::string screenshot;
    std::string URLGifEdit;
    std::string URLIcoEdit;
    std::string localpath;
    std::string IcoFileEdit;
    std::string GifFileEdit;
    std::string ScreenShotEdit;
    std::string OtherFileEdit;
    std::string shortdesc;
    std::vector<std::string> longdesc;        // the ".lds" file, line by line
    std::vector<std::string> NotesToReviewer; // the ".nts" file
    std::string specreq = "None";             // "None" until the user says otherwise
    std::string padurl;                       // where the application's PAD file is published
    // What the package catalogues (winget, Chocolatey, Scoop) ask beyond the download sites' fields.
    std::string license;         // an SPDX identifier such as "MIT", or a licence's name
    std::string licenseurl;      // where the licence text is
    std::string packageid;       // e.g. "AcmeSoftware.ZipTool"; empty: each catalogue makes its own
    std::string installertype;   // one of kInstallerTypes
    std::string arch;            // one of kArchitectures
    std::string silentargs;      // what makes an exe installer run without questions, e.g. "/S"
    std::string tags;            // a comma list
    std::string releasenotesurl; // where this version's changes are told

    bool operator==(const AppRecord&) const = default;
};

// One stored key of section "APPINFO" and the field it holds ("NAME" has no field: it is the name).
struct AppKey {
    std::string_view key;
    std::string AppRecord::*field; // null for "NAME"
    std::string_view missing = {}; // what the field reads as when a record lacks the key
};

// The "APPINFO" keys in the order every save writes them. "SPECREQ", then "PADURL", then the catalogue keys
// came last, so records written before them read the special requirements as "None" and the newer fields
// as empty, and older programs, which read the keys they know, keep working.
extern const std::array<AppKey, 47> kAppInfoKeys;

inline constexpr std::string_view kAppInfoSection = "APPINFO";
inline constexpr std::string_view kAppCompanySection = "COMPANY";

// The pick-list values, in order.
inline constexpr std::array<std::string_view, 4> kPlatforms = {"Windows 3.1", "Windows 95/98", "Windows NT",
                                                               "Windows 95/98 and NT"};
inline constexpr std::array<std::string_view, 6> kStatuses = {
    "Feature Limit Demo", "Time Limit Demo", "Public Domain", "Freeware", "Shareware", "Beta"};
inline constexpr std::array<std::string_view, 4> kInstallers = {
    "No Install Feature", "Install Feature Only", "Uninstall Feature Only", "Install/Uninstall"};
inline constexpr std::array<std::string_view, 4> kDistStatuses = {"Author", "Distributor", "Dealer", "User"};
inline constexpr std::array<std::string_view, 9> kInstallerTypes = {
    "exe", "msi", "msix", "inno", "nullsoft", "wix", "burn", "zip", "portable"};
inline constexpr std::array<std::string_view, 4> kArchitectures = {"x86", "x64", "arm64", "neutral"};

// Older workspaces wrote "Windows 95" and "Windows 95 and NT"; they read as today's names.
// True when the name was changed.
bool UpgradePlatformName(std::string& platform);

} // namespace postrix
