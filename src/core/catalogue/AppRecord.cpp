#include "core/catalogue/AppRecord.h"

namespace postrix {

const std::array<AppKey, 47> kAppInfoKeys = {{
    {"FILENAME", &AppRecord::filename},
    {"NAME", nullptr},
    {"8CHAR", &AppRecord::char8name},
    {"VERSION", &AppRecord::version},
    {"DAY", &AppRecord::day},
    {"MONTH", &AppRecord::month},
    {"YEAR", &AppRecord::year},
    {"PLATFORM", &AppRecord::platforms},
    {"DSTATUS", &AppRecord::diststatus},
    {"SIZE32", &AppRecord::bytesize32},
    {"INSTSIZE32", &AppRecord::instsize32},
    {"SIZE16", &AppRecord::bytesize16},
    {"INSTSIZE16", &AppRecord::instsize16},
    {"PRICE", &AppRecord::price},
    {"STATUS", &AppRecord::status},
    {"EVAL", &AppRecord::eval},
    {"XDATE", &AppRecord::expiredate},
    {"XDAYS", &AppRecord::expireafter},
    {"installer", &AppRecord::installer},
    {"APPURL", &AppRecord::appurl},
    {"DL1_32", &AppRecord::dl1_32},
    {"DL2_32", &AppRecord::dl2_32},
    {"DL3_32", &AppRecord::dl3_32},
    {"DL4_32", &AppRecord::dl4_32},
    {"DL1_16", &AppRecord::dl1_16},
    {"DL2_16", &AppRecord::dl2_16},
    {"DL3_16", &AppRecord::dl3_16},
    {"DL4_16", &AppRecord::dl4_16},
    {"SHOT", &AppRecord::screenshot},
    {"GIF", &AppRecord::URLGifEdit},
    {"ICO", &AppRecord::URLIcoEdit},
    {"PATH", &AppRecord::localpath},
    {"ICOPATH", &AppRecord::IcoFileEdit},
    {"GIFPATH", &AppRecord::GifFileEdit},
    {"SCREENPATH", &AppRecord::ScreenShotEdit},
    {"OTHERPATH", &AppRecord::OtherFileEdit},
    {"SHORTDESC", &AppRecord::shortdesc},
    {"SPECREQ", &AppRecord::specreq, "None"},
    {"PADURL", &AppRecord::padurl},
    {"LICENSE", &AppRecord::license},
    {"LICENSEURL", &AppRecord::licenseurl},
    {"PACKAGEID", &AppRecord::packageid},
    {"INSTALLERTYPE", &AppRecord::installertype},
    {"ARCH", &AppRecord::arch},
    {"SILENTARGS", &AppRecord::silentargs},
    {"TAGS", &AppRecord::tags},
    {"RELEASENOTESURL", &AppRecord::releasenotesurl},
}};

// True means the string was changed. The match is on the whole text and case-sensitive, and
// neither new name matches an old one, so a second call returns false and leaves the string alone.
bool UpgradePlatformName(std::string& platform) {
    if (platform == "Windows 95") {
        platform = "Windows 95/98";
        return true;
    }
    if (platform == "Windows 95 and NT") {
        platform = "Windows 95/98 and NT";
        return true;
    }
    return false;
}

} // namespace postrix
