// What the program says about the Simtel archive: the request form's messages and the texts of the FTP
// rules for the two Simtel sites.
#pragma once

#include "core/app/Endpoints.h"

#include <string>
#include <string_view>

namespace postrix::msg {

inline constexpr std::string_view kSimtelFormCaption = "Simtel Password - PLEASE READ!";
inline constexpr std::string_view kSimtelInvalidNameChar =
    "This field should contain your FULL NAME.  You have entered an invalid character.";
inline constexpr std::string_view kSimtelNoMsDos =
    "Postrix does not support submission of MS-DOS software.  You will need to manually submit MS-DOS "
    "software to Simtel.";
inline constexpr std::string_view kSimtelNoWinNt = "IMPORTANT NOTE:  Simtel does not have a Windows NT "
                                                   "archive.  Do not attempt to upload Windows NT specific "
                                                   "software to Simtel.";
inline constexpr std::string_view kSimtelFieldsEmpty =
    "You must enter valid information in all fields.  If any "
    "of your information is not valid, Simtel will reject "
    "your request.";
inline constexpr std::string_view kSimtelNotAuthor =
    "You did not check the Author checkbox.  If you are not the author or the author's authorized agent, you "
    "cannot upload to Simtel.";
inline constexpr std::string_view kSimtelRequestSent = "Message sent successfully to server";

// A Simtel server refused the log-on.
inline std::string SimtelPasswordRefused(const Endpoints& endpoints) {
    return "Password not accepted. Simtel changes the password from time to time.  Please visit " +
           endpoints.SimtelRulesPage + " to get a new password.";
}

// A Simtel server keeps a file of the same name and will not overwrite it.
inline std::string SimtelRemoveFile(const Endpoints& endpoints) {
    return "Please e-mail " + endpoints.SimtelMaintainerMailbox + " asking for this file to be removed.";
}

// The file on a Simtel server is not as long as the file sent.
inline std::string SimtelSizeMismatch(const Endpoints& endpoints) {
    return "Upload failed integrity check. Filesize mismatch.  Please e-mail " +
           endpoints.SimtelMaintainerMailbox +
           " asking that the incomplete file be deleted and try again upon confirmation.";
}

} // namespace postrix::msg
