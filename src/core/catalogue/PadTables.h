// The PAD paths and list translations the reader's mapping and the writer share, so that a written file
// reads back into the same records.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace postrix::pad {

inline constexpr std::string_view kVersion = "MASTER_PAD_VERSION_INFO/MASTER_PAD_VERSION";
inline constexpr std::string_view kCompanyName = "Company_Info/Company_Name";
inline constexpr std::string_view kAddress1 = "Company_Info/Address_1";
inline constexpr std::string_view kAddress2 = "Company_Info/Address_2";
inline constexpr std::string_view kCity = "Company_Info/City_Town";
inline constexpr std::string_view kState = "Company_Info/State_Province";
inline constexpr std::string_view kZip = "Company_Info/Zip_Postal_Code";
inline constexpr std::string_view kCountry = "Company_Info/Country";
inline constexpr std::string_view kWebSite = "Company_Info/Company_WebSite_URL";
inline constexpr std::string_view kAuthorFirst = "Company_Info/Contact_Info/Author_First_Name";
inline constexpr std::string_view kAuthorLast = "Company_Info/Contact_Info/Author_Last_Name";
inline constexpr std::string_view kAuthorEmail = "Company_Info/Contact_Info/Author_Email";
inline constexpr std::string_view kContactFirst = "Company_Info/Contact_Info/Contact_First_Name";
inline constexpr std::string_view kContactLast = "Company_Info/Contact_Info/Contact_Last_Name";
inline constexpr std::string_view kContactEmail = "Company_Info/Contact_Info/Contact_Email";
inline constexpr std::string_view kSalesEmail = "Company_Info/Support_Info/Sales_Email";
inline constexpr std::string_view kSupportEmail = "Company_Info/Support_Info/Support_Email";
inline constexpr std::string_view kGeneralEmail = "Company_Info/Support_Info/General_Email";
inline constexpr std::string_view kSalesPhone = "Company_Info/Support_Info/Sales_Phone";
inline constexpr std::string_view kSupportPhone = "Company_Info/Support_Info/Support_Phone";
inline constexpr std::string_view kGeneralPhone = "Company_Info/Support_Info/General_Phone";
inline constexpr std::string_view kFax = "Company_Info/Support_Info/Fax_Phone";
inline constexpr std::string_view kProgramName = "Program_Info/Program_Name";
inline constexpr std::string_view kProgramVersion = "Program_Info/Program_Version";
inline constexpr std::string_view kReleaseMonth = "Program_Info/Program_Release_Month";
inline constexpr std::string_view kReleaseDay = "Program_Info/Program_Release_Day";
inline constexpr std::string_view kReleaseYear = "Program_Info/Program_Release_Year";
inline constexpr std::string_view kCostDollars = "Program_Info/Program_Cost_Dollars";
inline constexpr std::string_view kType = "Program_Info/Program_Type";
inline constexpr std::string_view kReleaseStatus = "Program_Info/Program_Release_Status";
inline constexpr std::string_view kInstallSupport = "Program_Info/Program_Install_Support";
inline constexpr std::string_view kOsSupport = "Program_Info/Program_OS_Support";
inline constexpr std::string_view kLanguage = "Program_Info/Program_Language";
inline constexpr std::string_view kSizeBytes = "Program_Info/File_Info/File_Size_Bytes";
inline constexpr std::string_view kSizeK = "Program_Info/File_Info/File_Size_K";
inline constexpr std::string_view kSizeMB = "Program_Info/File_Info/File_Size_MB";
inline constexpr std::string_view kHasExpire = "Program_Info/Expire_Info/Has_Expire_Info";
inline constexpr std::string_view kExpireCount = "Program_Info/Expire_Info/Expire_Count";
inline constexpr std::string_view kExpireBasedOn = "Program_Info/Expire_Info/Expire_Based_On";
inline constexpr std::string_view kExpireOther = "Program_Info/Expire_Info/Expire_Other_Info";
inline constexpr std::string_view kExpireMonth = "Program_Info/Expire_Info/Expire_Month";
inline constexpr std::string_view kExpireDay = "Program_Info/Expire_Info/Expire_Day";
inline constexpr std::string_view kExpireYear = "Program_Info/Expire_Info/Expire_Year";
inline constexpr std::string_view kKeywords = "Program_Descriptions/English/Keywords";
// The language is part of the path, so these constants reach only the English texts. Descriptions
// under another language element are still collected, but under their own paths. ReadPad does not
// check the length of any of them.
inline constexpr std::string_view kDesc45 = "Program_Descriptions/English/Char_Desc_45";
inline constexpr std::string_view kDesc80 = "Program_Descriptions/English/Char_Desc_80";
inline constexpr std::string_view kDesc250 = "Program_Descriptions/English/Char_Desc_250";
inline constexpr std::string_view kDesc450 = "Program_Descriptions/English/Char_Desc_450";
inline constexpr std::string_view kDesc2000 = "Program_Descriptions/English/Char_Desc_2000";
inline constexpr std::string_view kInfoUrl = "Web_Info/Application_URLs/Application_Info_URL";
inline constexpr std::string_view kScreenshotUrl = "Web_Info/Application_URLs/Application_Screenshot_URL";
inline constexpr std::string_view kIconUrl = "Web_Info/Application_URLs/Application_Icon_URL";
inline constexpr std::string_view kPadUrl = "Web_Info/Application_URLs/Application_XML_File_URL";
// The position in the array tells the links apart, with the primary one at index 0. Blank elements
// never become fields, so a lookup can come back empty for an earlier entry and still find a later
// one; an empty result does not mean the end of the list.
inline constexpr std::array<std::string_view, 4> kDownloadUrls = {
    "Web_Info/Download_URLs/Primary_Download_URL", "Web_Info/Download_URLs/Secondary_Download_URL",
    "Web_Info/Download_URLs/Additional_Download_URL_1", "Web_Info/Download_URLs/Additional_Download_URL_2"};

// Program_Install_Support and the installer list, one to one.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kInstallers = {{
    {"No Install Support", "No Install Feature"},
    {"Install Only", "Install Feature Only"},
    {"Uninstall Only", "Uninstall Feature Only"},
    {"Install and Uninstall", "Install/Uninstall"},
}};

// The operating systems written for each platform. Every one is in the format's list of names.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPlatformSystems = {{
    {"Windows 3.1", "WinOther"},
    {"Windows 95/98", "Win98"},
    {"Windows NT", "Win2000,WinXP,WinVista,Win7 x32,Win7 x64"},
    {"Windows 95/98 and NT", "Win98,Win2000,WinXP,WinVista,Win7 x32,Win7 x64"},
}};

// The record keeps two digits of the year; like the written-out release date, 80-99 are 1900s.
inline constexpr int kCenturyPivot = 80;

} // namespace postrix::pad
