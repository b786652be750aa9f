// Values for the application fields with what the App Info page makes of each, shared by the core's table
// of field rules and the page itself, so both are held to the same verdicts.
#pragma once

#include <array>

namespace postrix::test {

struct AppFieldCase {
    const char* key;    // as stored
    const char* typed;  // UTF-8
    const char* stored; // what the field holds once left; nullptr: the field does not take it whole
};

inline constexpr std::array kAppFieldCases = {
    AppFieldCase{"VERSION", "2.5 beta", "2.5 beta"},
    AppFieldCase{"VERSION", "2.5 \xC3\xA9t\xC3\xA9", "2.5 \xC3\xA9t\xC3\xA9"},
    AppFieldCase{"DAY", "15", "15"},
    AppFieldCase{"DAY", "1a", nullptr},
    AppFieldCase{"DAY", "123", nullptr},
    AppFieldCase{"DAY", "\xEF\xBC\x91", nullptr}, // a full-width digit one
    AppFieldCase{"MONTH", "03", "03"},
    AppFieldCase{"YEAR", "26", "26"},
    AppFieldCase{"YEAR", "2026", nullptr},
    AppFieldCase{"SIZE32", "1048576", "1048576"},
    AppFieldCase{"SIZE32", "1,024", nullptr},
    AppFieldCase{"INSTSIZE16", "12 kB", nullptr},
    AppFieldCase{"PRICE", "19.95", "19.95"},
    AppFieldCase{"PRICE", "$19.95", nullptr},
    AppFieldCase{"FILENAME", "ziptool-2.5.zip", "ziptool-2.5.zip"},
    AppFieldCase{"FILENAME", "ziptool-setup-2.5.zip", nullptr},
    AppFieldCase{"8CHAR", "ZipTool", "ziptool"},
    AppFieldCase{"8CHAR", "zip.tool", nullptr},
    AppFieldCase{"8CHAR", "zip tool", nullptr},
    AppFieldCase{"8CHAR", "ziptool12", nullptr},
    AppFieldCase{"SHORTDESC", "Zips and unzips every archive on any drive fast", nullptr}, // 47
    AppFieldCase{"SHORTDESC", "Zips and unzips every archive on any drive fas",
                 "Zips and unzips every archive on any drive fas"},
    AppFieldCase{"SHORTDESC", "Only $5", nullptr},
    AppFieldCase{"APPURL", "http://zip.example/tool", "http://zip.example/tool"},
    AppFieldCase{"APPURL", "http://zip.example/ tool", nullptr},
    AppFieldCase{"PADURL", "http://zip.example/pad .xml", nullptr},
    AppFieldCase{"PATH", "/home/ann/zip tool.zip", "/home/ann/zip tool.zip"},
    AppFieldCase{"SPECREQ", "VGA $ none", "VGA $ none"},
    AppFieldCase{"PLATFORM", "Windows NT", "Windows NT"},
    AppFieldCase{"PLATFORM", "Windows 95", "Windows 95/98"},
    AppFieldCase{"PLATFORM", "Windows 95 and NT", "Windows 95/98 and NT"},
    AppFieldCase{"PLATFORM", "Linux", nullptr},
    AppFieldCase{"STATUS", "Freeware", "Freeware"},
    AppFieldCase{"STATUS", "freeware", nullptr},
    AppFieldCase{"installer", "Install/Uninstall", "Install/Uninstall"},
    AppFieldCase{"DSTATUS", "Author", "Author"},
    AppFieldCase{"DSTATUS", "Vendor", nullptr},
    AppFieldCase{"DSTATUS", "", nullptr},
};

} // namespace postrix::test
