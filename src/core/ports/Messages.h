// The texts the program shows, in one place, so the core and every front end say the same.
#pragma once

#include "core/app/ProductVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace postrix::msg {

inline constexpr std::string_view kProgramTitle = "Postrix";
inline constexpr std::string_view kMainCaption = "Postrix " POSTRIX_VERSION;
inline constexpr std::string_view kInitFailed = "Unable to initialize Postrix!";
inline constexpr std::string_view kNoTabSwitch = "Tab switching not allowed while posting.";
inline constexpr std::string_view kErrorInstruction = "Please click OK to continue...";
inline constexpr std::string_view kChangedCompanyInfo = "Changed Company Info";
inline constexpr std::string_view kSiteEngineInfo = "Site Engine Info";
inline constexpr std::string_view kChangedEngineInfo = "Added/Changed Engine Info";

inline constexpr std::string_view kNewAppCaption = "New Application Name";
inline constexpr std::string_view kAppDuplicateTitle = "APP NAME DUPLICATE";
inline constexpr std::string_view kAppDuplicate = "The App name you entered is already on the list!";
inline constexpr std::string_view kNewCompanyCaption = "New Company Name";
inline constexpr std::string_view kCompanyDuplicateTitle = "COMPANY NAME DUPLICATE";
inline constexpr std::string_view kCompanyDuplicate = "The company name you entered is already on the list!";
inline constexpr std::string_view kSiteDuplicateTitle = "SITE NAME DUPLICATE";
inline constexpr std::string_view kSiteDuplicate = "The site name you entered is already on the list!";
inline constexpr std::string_view kNewSiteCaption = "New Site Name:";
inline constexpr std::string_view kSureDefaultScript = "Sure you want to do this?";
inline constexpr std::string_view kDefaultScriptNotFound = "Default Script File Not Found!";
// The Site Builder's Default Script buttons: the file-open error for a default script file that is missing,
// or there but unreadable (the message is then the read error's).
inline constexpr std::string_view kFileNotFoundTitle = "FILE NOT FOUND";
inline constexpr std::string_view kFileNotReadableTitle = "FILE NOT READABLE";
inline constexpr std::string_view kNoScriptErrors = "No Errors found! :)";
inline constexpr std::string_view kMassChangeDone = "Mass Change Done!";
inline constexpr std::string_view kMassChangeSameText =
    "The text to change and the variable to put in its place are the same: there is nothing to change.";
inline constexpr std::string_view kMassChangeUndone = "The last Mass Change was undone.";
inline constexpr std::string_view kNoMassChangeToUndo = "There is no Mass Change to undo.";
// The headings of the three default script editors, by kind (FTP, e-mail New, e-mail Update); the editor's
// save question names its script by them.
inline constexpr std::array<std::string_view, 3> kDefaultScriptHeadings = {
    "Default FTP Script", "Default NEW EMAIL Script", "Default UPDATE EMAIL Script"};
inline constexpr std::string_view kBadNameTitle = "NAME NOT USABLE";
inline constexpr std::string_view kBadName =
    "A name cannot contain / or \\ or control characters, cannot be . or .., and must be at most 200 "
    "bytes long, because it becomes the name of the record's files.";
inline constexpr std::string_view kChar8NameRefused = "You can only have alpha-numeric values in this field.";
inline constexpr std::string_view kNoCompany = "You have not entered your company info. Please do so now!";
inline constexpr std::string_view kNoApplication =
    "You have not entered or selected an application yet. Please do so now!";
// Beside a field with a length limit: its length and the limit, "12/16".
inline std::string FieldLength(long long length, int limit) {
    return std::to_string(length) + "/" + std::to_string(limit);
}
inline constexpr std::string_view kBadProxyPort = "Proxy Port must be a whole number from 1 to 65535.";
// The Settings dialog's Ok with an SMTP user name over plain SMTP.
inline constexpr std::string_view kSmtpLogonNeedsTls =
    "An SMTP user name needs STARTTLS or TLS as the Mail Security: the SMTP password is never sent "
    "unencrypted.";

// The Sites page's refusal, its message and its bulk questions.
inline constexpr std::string_view kNotCompatible =
    "Cannot change post to yes. Applications \"Platform\" or \"Status\" "
    "is not compatible with engines settings!";
inline constexpr std::string_view kNoUrl = "No URL defined for this site!";
inline constexpr std::string_view kSureYouWantTo = "Sure you want to ";
inline constexpr std::string_view kAllToNewQuestion = "change all to \"New\"?";
inline constexpr std::string_view kAllToUpdateQuestion = "change all to \"Update\"?";
inline constexpr std::string_view kAllToPostQuestion = "change all to \"Post\"?";
inline constexpr std::string_view kAllToNoPostQuestion = "change all to \"No Post\"?";
inline constexpr std::string_view kFtpOnlyQuestion =
    "Are you sure you want to set all to No Post except FTP sites?";

// What stops a submission run before anything is sent.
inline constexpr std::string_view kRunNoApp = "You have not selected an app to submit.";
inline constexpr std::string_view kRunNoCompany =
    "You have not selected a company name for the app to submit.";
inline constexpr std::string_view kRunNoChar8Name = "The 8 Character Filename for this app is blank.";
inline constexpr std::string_view kRunNoPlatform = "You have not selected the platform for this application";
inline constexpr std::string_view kRunNoDistribution =
    "You have not selected the distribution for this application";
inline constexpr std::string_view kRunNoStatus = "You have not selected the status for this application";
inline constexpr std::string_view kRunBadLocalPath =
    "You have selected an invalid local path for this application's file.";
inline constexpr std::string_view kRunBadIcoPath = "You have selected an invalid path for the Ico file.";
inline constexpr std::string_view kRunBadGifPath = "You have selected an invalid path for the Gif file.";
inline constexpr std::string_view kRunBadScreenShotPath =
    "You have selected an invalid path for the Screen Shot file.";
inline constexpr std::string_view kRunBadOtherPath =
    "You have selected an invalid path for the \"Other\" file.";
inline constexpr std::string_view kRunCategoryNotSet =
    "You have a site set to post against that needs a category set. Please set before posting!";
inline constexpr std::string_view kRunNothingToPost = "You do not have any sites set to post!";
// Save/Submit with the mail settings incomplete: the Settings dialog says why it opened, and a Cancel there
// says what came of the press.
inline constexpr std::string_view kMailSettingsNeeded =
    "Postrix needs your mail server and address before it can submit.";
inline constexpr std::string_view kRunNoMailSettings =
    "The submission did not start: the mail server, e-mail address and name are not all set.";

// Cancel's question while a run posts, and the question at the end of a run with how it went (stopped: by
// a record it could not write).
inline constexpr std::string_view kCancelRunQuestion = "Sure you want to cancel all posts?";
inline std::string RunDoneQuestion(int succeeded, int failed, bool stopped = false) {
    return std::string(stopped ? "Submission Process Stopped: " : "Submission Process Done: ") +
           std::to_string(succeeded) + " succeeded, " + std::to_string(failed) + " failed. View Report?";
}
// The error box's title when a run stops on a failure of its own, such as a workspace it cannot write; the
// failure's text is the message.
inline constexpr std::string_view kRunStoppedTitle = "SUBMISSION STOPPED";

// The report browser and Print Log.
inline constexpr std::string_view kNoReports = "No Reports Found";
inline constexpr std::string_view kDeleteReport = "Delete the selected report?";
inline constexpr std::string_view kDeleteAppReports = "Delete all reports for selected site?";
inline constexpr std::string_view kNoLogToPrint = "You do not have a log to print.";

// The last line of every run report page, followed by the program's caption.
inline constexpr std::string_view kReportFooterLead = "Report created by ";

// The message under kFileNotFoundTitle, naming the file.
inline std::string CannotOpenFile(std::string_view path) {
    return "Cannot open file \"" + std::string(path) + "\". The system cannot find the file specified.";
}

// Under the Site Builder's remote path: the name the application's file goes up under.
inline std::string UploadedAs(std::string_view remote) {
    return "Uploaded as: " + std::string(remote);
}

// Before a pre-flight warning's text, where warnings and errors share a list.
inline constexpr std::string_view kWarningMark = "Warning: ";

// When no web browser could be started: the address (or help file) for the user to open by hand.
inline std::string CannotOpenBrowser(std::string_view address) {
    return "Postrix could not start a web browser. Please open this address yourself:\n" +
           std::string(address);
}

// The delete questions name what they delete: "Delete the application "Zip Tool"?".
inline std::string DeleteAppQuestion(std::string_view name) {
    return "Delete the application \"" + std::string(name) + "\"?";
}
inline std::string DeleteCompanyQuestion(std::string_view name) {
    return "Delete the company \"" + std::string(name) + "\"?";
}
inline std::string DeleteSiteQuestion(std::string_view name) {
    return "Delete the site \"" + std::string(name) + "\"?";
}

// What Mass Change will do, before it does it: "Mass Change will change 3 scripts in 2 sites:".
inline std::string MassChangeSummary(std::size_t scripts, std::size_t sites) {
    return "Mass Change will change " + std::to_string(scripts) +
           (scripts == 1 ? " script in " : " scripts in ") + std::to_string(sites) +
           (sites == 1 ? " site:" : " sites:");
}
// Mass Change finds nothing to change.
inline std::string MassChangeNothingFound(std::string_view from) {
    return "No script holds \"" + std::string(from) + "\": Mass Change will change nothing.";
}
// Undo is refused when a script it would put back was edited after the change.
inline std::string MassChangeUndoRefused(std::string_view file) {
    return "The script \"" + std::string(file) +
           "\" was changed after the last Mass Change, so nothing was undone.";
}

// "Would you like to save %s?"
inline std::string WouldYouLikeToSave(std::string_view what) {
    return "Would you like to save " + std::string(what) + "?";
}

// The status bar after a save: "Saved %s" for the application and for the company, "Saved site %s" for the
// Site Builder's site, and the site choices of an application.
inline std::string Saved(std::string_view what) {
    return "Saved " + std::string(what);
}
inline std::string SavedSite(std::string_view site) {
    return "Saved site " + std::string(site);
}
inline std::string SavedSiteChoices(std::string_view app) {
    return "Saved the site choices of " + std::string(app);
}
// The status bar's workspace label, by the way the workspace was found; its hint names the folder.
inline std::string WorkspaceBadge(std::string_view mode) {
    return "Workspace (" + std::string(mode) + ")";
}
// The File menu's default script editors, by kind: FTP, e-mail for new submissions, e-mail for updates.
inline constexpr std::string_view kSavedDefaultScript[] = {
    "Saved the default FTP script",
    "Saved the default e-mail script for new submissions",
    "Saved the default e-mail script for updates",
};

// A Simtel row of a run while no Simtel upload password is kept.
inline std::string RunSimtelNoPassword(std::string_view site) {
    return std::string(site) +
           " -> passed over: no Simtel upload password is set (Site Builder, Login Password)";
}

// What the run journal makes the run say about a site.
inline std::string RunAlreadyPosted(std::string_view site, std::string_view version) {
    return std::string(site) + " -> passed over: version " + std::string(version) +
           " was posted here already (Post again sends it once more)";
}
inline std::string RunMayHaveArrived(std::string_view site, std::string_view version) {
    return std::string(site) + " -> passed over: the last post of version " + std::string(version) +
           " may have arrived; check the site by hand (Post again sends it once more)";
}
inline std::string RunCheckByHand(std::string_view site, std::string_view web_address) {
    return "CHECK BY HAND -> " + std::string(site) + " - " +
           (web_address.empty() ? std::string("(no web address)") : std::string(web_address));
}
// A record of the run could not be written: what was sent is known only up to it, so nothing more goes out.
inline std::string RunStopped(std::string_view reason) {
    return "RUN STOPPED -> nothing more is sent: " + std::string(reason);
}
inline std::string HttpUncertain(std::string_view site) {
    return "No answer from " + std::string(site) +
           " after the post went out: it may have arrived, so it is not sent again";
}
// The proxy answered the post itself: the site never saw it.
inline std::string HttpProxyAnswered(long status, std::string_view reason) {
    return "The proxy answered instead of the site: " + std::to_string(status) +
           (reason.empty() ? std::string() : " " + std::string(reason));
}
// Closes a site's reply on the report page when only its head was kept.
inline std::string HttpReplyCut(std::uint64_t kept, std::uint64_t left_out) {
    return "<p>[The reply goes on: " + std::to_string(left_out) + " more bytes were left out here; " +
           std::to_string(kept) + " bytes are shown above.]</p>";
}
inline std::string MailUncertain(std::string_view site) {
    return "No final answer after the mail to " + std::string(site) +
           " went out: it may have been delivered, so it is not sent again";
}

// The data-file update: its window, its statuses and the restart it asks for.
inline constexpr std::string_view kUpdateCaption = "Update Data Files";
inline constexpr std::string_view kUpdateStart = "Start Update";
inline constexpr std::string_view kUpdateConnecting = "Connecting to Quillmark Server";
inline constexpr std::string_view kUpdateUnzipping = "Unzipping Data Files...";
inline constexpr std::string_view kUpdateCopyFiles = "Copy Data Files...";
inline constexpr std::string_view kUpdateDeletingArchive = "Deleting Archive...";
inline constexpr std::string_view kUpdateDone = "Data Update Complete";
inline constexpr std::string_view kUpdateComplete = "Data File Update Complete";
inline constexpr std::string_view kUpdateCopyingSitesDat = "Copying Sites.Dat...";
inline constexpr std::string_view kUpdateCopying = "Copying ";
inline constexpr std::string_view kUpdateCleaning = "Cleaning UpDate Directory...";
inline constexpr std::string_view kUpdateExtractorError = "Error Msg from DLL: ";
inline constexpr std::string_view kMustRestart = "You must now restart Postrix!";
inline constexpr std::string_view kUndoUpdateCaption = "Undo Last Data Update";

// The download's progress: "Received 12K of 2097151K".
inline std::string UpdateReceived(unsigned long long bytes, unsigned long long expected) {
    return "Received " + std::to_string(bytes / 1024) + "K of " + std::to_string(expected / 1024) + "K";
}

// The update server answered, but not with the archive.
inline std::string UpdateServerRefused(long status) {
    return "The update server answered " + std::to_string(status) + ": the data files were not downloaded.";
}

// "PORT" in the settings that the update cannot use as its proxy port; it then goes without a proxy.
inline std::string UpdateBadProxyPort(std::string_view port) {
    return "'" + std::string(port) + "' is not a valid proxy port (a whole number from 0 to 65535).";
}

// An archive member that is not unpacked, and why.
inline std::string UpdateMemberRefused(std::string_view name, std::string_view reason) {
    return "Skipped \"" + std::string(name) + "\": " + std::string(reason);
}

// The question before the last update is undone, naming when it was made.
inline std::string UndoUpdateQuestion(std::string_view stamp) {
    return "Undo the data-file update of " + std::string(stamp) +
           "? The site files it replaced are put back and the ones it added are removed.";
}

// Archive members refused one by one: the user's own files, which an update never replaces.
inline constexpr std::string_view kUpdateUsersOwnFile = "it is one of your own files, not the library's";
// The whole archive refused: two members that would become one file.
inline std::string UpdateMembersCollide(std::string_view first, std::string_view second,
                                        std::string_view flat) {
    return "\"" + std::string(first) + "\" and \"" + std::string(second) + "\" both unpack to \"" +
           std::string(flat) + "\": the archive is refused and the library is left as it was.";
}
// An archive with no member left to unpack is no update.
inline constexpr std::string_view kUpdateNoDataFiles =
    "The archive holds no data files: the library is left as it was.";
// The download stopped at the limit "UpdateLimitMB" of the settings.
inline std::string UpdateDownloadTooLarge(int limit_mb) {
    return "The download was stopped at " + std::to_string(limit_mb) +
           " MB: the archive is larger than the settings allow (\"UpdateLimitMB\").";
}

// The FTP channel's lines for the run log and the FTP list.
// A site's FTP failure in the run log, with the reason.
inline std::string FtpSiteError(std::string_view site, std::string_view reason) {
    return std::string(site) + " -> FTP error: " + std::string(reason);
}
// The listing of a file the server confirmed failed: the file is there all the same.
inline std::string FtpListingFailedAfterUpload(std::string_view listing_error) {
    return "The listing failed (" + std::string(listing_error) +
           "), but the server confirmed the upload: the file was delivered.";
}
// A listing longer than is kept.
inline std::string FtpListingCut(unsigned long long left_out) {
    return "The listing was cut short: " + std::to_string(left_out) + " bytes were left out.";
}

// The catalogue export and the Catalogues tab.
inline constexpr std::string_view kNoAppToExport = "There is no application to export.";
inline constexpr std::string_view kDigestNoFile =
    "No file is named on the Locations tab (Full Local Path to File Archive).";
inline constexpr std::string_view kDigestReading = "Reading the file...";
inline std::string DigestUnreadable(std::string_view path) {
    return "Unable to read " + std::string(path) + ".";
}
// What the Catalogues tab shows beside a file's SHA-256.
inline std::string FileFacts(unsigned long long size, std::string_view modified) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes") + ", modified " + std::string(modified);
}
inline constexpr std::string_view kNoFeedApiKey =
    "No API key for the feed: set POSTRIX_CHOCOLATEY_API_KEY or store one in the secret store under "
    "CHOCOLATEYAPIKEY";
inline constexpr std::string_view kFeedApiKeyFound = "The feed's API key is set.";
inline constexpr std::string_view kNoCatalogueChosen = "Choose at least one catalogue.";
inline constexpr std::string_view kNoOutputFolder = "Choose the output folder.";
inline constexpr std::string_view kNoFeedUrl = "Enter the feed's address to push the package to.";
inline constexpr std::string_view kCatalogueChecking = "Checking the records...";
inline constexpr std::string_view kCatalogueCheckPassed = "The records meet every chosen catalogue's rules.";
inline std::string CatalogueFindings(std::size_t count) {
    return (count == 1 ? std::string("One field breaks") : std::to_string(count) + " fields break") +
           " a catalogue's rules. Fix them on the App Info page, or export anyway.";
}
inline std::string NotAGitClone(std::string_view folder) {
    return std::string(folder) + " is not the top folder of a git clone";
}
inline std::string CatalogueWrote(std::string_view path) {
    return "Wrote " + std::string(path);
}
inline std::string CatalogueCommitted(std::string_view folder) {
    return "Committed in " + std::string(folder);
}
inline constexpr std::string_view kCatalogueNothingWritten = "Nothing was written.";

} // namespace postrix::msg
