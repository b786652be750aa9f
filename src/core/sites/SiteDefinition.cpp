#include "sites/SiteDefinition.h"

namespace postrix {

const std::array<TranslationKey, kTranslations> kTranslationKeys = {{
    {"MUF_Windows31", "Windows 3.1"},
    {"MUF_Windows95", "Windows 95"},
    {"MUF_WindowsNT", "Windows NT"},
    {"MUF_Windows95NT", "Windows 95 and NT"},
    {"MUF_Author", "Author"},
    {"MUF_Distributor", "Distributor"},
    {"MUF_Dealer", "Dealer"},
    {"MUF_User", "User"},
    {"MUF_FeatureLimitDemo", "Feature Limit Demo"},
    {"MUF_TimeLimitDemo", "Time Limit Demo"},
    {"MUF_PublicDomain", "Public Domain"},
    {"MUF_Freeware", "Freeware"},
    {"MUF_Shareware", "Shareware"},
    {"MUF_Beta", "Beta"},
    {"MUF_NoInstallFeature", "No Install Feature"},
    {"MUF_InstallFeatureOnly", "Install Feature Only"},
    {"MUF_UnInstallFeatureOnly", "Uninstall Feature Only"},
    {"MUF_InstallUninstall", "Install/Uninstall"},
}};

std::array<std::string, kTranslations> SiteDefinition::DefaultTranslations() {
    std::array<std::string, kTranslations> defaults;
    for (std::size_t i = 0; i < kTranslations; ++i) {
        defaults[i] = std::string(kTranslationKeys[i].untranslated);
    }
    return defaults;
}

namespace {
constexpr std::string_view kSeparator = "\">";
}

std::string CategoryValue(std::string_view line) {
    auto const at = line.find(kSeparator);
    return std::string(at != std::string_view::npos && at >= 1 ? line.substr(0, at) : line);
}

std::string CategoryLabel(std::string_view line) {
    auto const at = line.find(kSeparator);
    if (at != std::string_view::npos && at + kSeparator.size() < line.size()) {
        return std::string(line.substr(at + kSeparator.size()));
    }
    return std::string(line);
}

} // namespace postrix
