// The texts the program shows, in one place, so the core and every front end say the same.
#pragma once

#include <string>
#include <string_view>

namespace postrix::msg {

inline constexpr std::string_view kProgramTitle = "Postrix";
inline constexpr std::string_view kMainCaption = "Postrix 2.24";
inline constexpr std::string_view kInitFailed = "Unable to initialize Postrix!";
inline constexpr std::string_view kNoTabSwitch = "Tab switching not allowed while posting.";
inline constexpr std::string_view kErrorInstruction = "Please click OK to continue...";
inline constexpr std::string_view kChangedCompanyInfo = "Changed Company Info";
inline constexpr std::string_view kSiteEngineInfo = "Site Engine Info";
inline constexpr std::string_view kChangedEngineInfo = "Added/Changed Engine Info";

// "Would you like to save %s?"
inline std::string WouldYouLikeToSave(std::string_view what) {
    return "Would you like to save " + std::string(what) + "?";
}

} // namespace postrix::msg
