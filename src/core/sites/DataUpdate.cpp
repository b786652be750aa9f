#include "core/sites/DataUpdate.h"

#include "core/net/ZipReader.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/sites/SiteDefinition.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace postrix {
namespace {

namespace fs = std::filesystem;

// The unpacking bar moves in units of this many bytes.
constexpr std::uint64_t kBarStepBytes = 32768;
constexpr long kStallSeconds = 60;
constexpr int kMaxPort = 65535;
// The list of files an update added; its presence marks a backup as complete.
constexpr const char* kAddedList = "update.lst";
// These names serve as subfolders of a backup and as the prefixes in its list. Changing them would
// leave existing backups unreadable to UndoLastDataUpdate.
constexpr const char* kSitesPart = "sites";
constexpr const char* kCatPart = "cat";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// "PORT" read as a whole number from 0 to 65535, blanks around it allowed.
std::optional<int> ParseUpdatePort(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    int port = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be digits that fit: "8080x" stops before the end, "-1" parses but is
    // below 0, and "70000" is above the limit.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 ||
        port > kMaxPort) {
        return std::nullopt;
    }
    return port;
}

bool EndsWithNoCase(std::string_view name, std::string_view end) {
    return name.size() >= end.size() && SameNameNoCase(name.substr(name.size() - end.size()), end);
}

// The file names of the sites the user made ("User_Sites.dat"): their settings, category lists and scripts.
std::vector<std::string> UserSiteFiles(const TGWide& gwide) {
    std::vector<std::string> names;
    for (const std::string& site : LoadLineListIfPresent(gwide.SitesDir() / "User_Sites.dat")) {
        names.insert(names.end(), {site + ".ini", site + " Cat1.cat", site + " Cat2.cat"});
        for (std::string_view const suffix : kScriptSuffixes) {
            names.push_back(site + std::string(suffix) + ".scp");
        }
    }
    return names;
}

// Whether a flat name is one of the user's files rather than the library's. The publisher ships one list,
// "Sites.dat"; every other ".dat" of a workspace is the user's (their site list, the settings, application
// and company records and lists, site selections, run journals), as are the application records' ".lds" and
// ".nts" and the files of the sites the user made. Names are compared without regard to case: an archive
// made on Windows may spell them otherwise, and there they are the same file.
bool IsUsersOwnFile(std::string_view flat, const std::vector<std::string>& user_site_files) {
    if ((EndsWithNoCase(flat, ".dat") && !SameNameNoCase(flat, "Sites.dat")) ||
        EndsWithNoCase(flat, ".lds") || EndsWithNoCase(flat, ".nts")) {
        return true;
    }
    return std::any_of(user_site_files.begin(), user_site_files.end(),
                       [flat](const std::string& own) { return SameNameNoCase(flat, own); });
}

// Why an archive member is not unpacked, or nothing when it may be. The archive comes over the network:
// a name must not reach outside UpdatesDir, nor become a file name the library cannot hold, nor replace a
// file of the user's.
std::optional<std::string_view> MemberRefusal(std::string_view name,
                                              const std::vector<std::string>& user_site_files) {
    if (Contains(name, "\\")) {
        return "its name holds a backslash";
    }
    bool const drive =
        name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
    if (name.starts_with('/') || drive) {
        return "its name is an absolute path";
    }
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t const slash = std::min(name.find('/', start), name.size());
        if (name.substr(start, slash - start) == "..") {
            return "its name leads out of the folder";
        }
        start = slash + 1;
    }
    std::string_view const flat = name.substr(name.rfind('/') + 1);
    if (flat == kUpdateArchiveName) {
        return "it has the archive's own name";
    }
    if (!IsValidRecordName(flat)) {
        return "its name is not a usable file name";
    }
    if (IsUsersOwnFile(flat, user_site_files)) {
        return msg::kUpdateUsersOwnFile;
    }
    return std::nullopt;
}

// The plain files directly in `folder`, by name.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_directory(ec)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no defined order; sorting makes the copying order and the list of
    // added files repeatable. A missing folder gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

// The library files among them: the temporaries of a copy that was cut short are neither copied into the
// library nor put back from a backup.
std::vector<std::string> LibraryFilesIn(const fs::path& folder) {
    std::vector<std::string> names = FilesIn(folder);
    std::erase_if(names, [](const std::string& name) { return IsAtomicTemporaryName(name); });
    return names;
}

// Where an unpacked file belongs: category lists to CatDir, everything else to SitesDir.
bool IsCategoryList(std::string_view name) {
    // The part may stand anywhere in the name, so that a name such as "Name.cat1" counts too.
    return Contains(name, ".cat");
}

std::string BackupStamp(const LocalDateTime& when) {
    char text[32];
    // Fixed widths with leading zeros, hour 7 as "07", make the order of the names the order in
    // time, which LastDataBackup relies on.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d%02d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return text;
}

// A file copied whole and atomically, so a failure leaves the old one as it was.
void CopyFileAtomically(const fs::path& from, const fs::path& to) {
    // The source is read completely before the target is touched, so an unreadable source leaves
    // the target alone.
    std::optional<std::string> const bytes = ReadFileBytes(from);
    if (!bytes) {
        throw ReadError(from);
    }
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    WriteFileAtomically(to, *bytes);
}

// Removes the files an update added and puts back those it replaced, from its backup folder. Throws
// WriteError.
void PutBackupBack(const TGWide& gwide, const fs::path& folder) {
    std::error_code ec;
    for (const std::string& line : LoadLineList(folder / kAddedList)) {
        auto const slash = line.find('/');
        std::string const part = line.substr(0, slash == std::string::npos ? 0 : slash);
        std::string const name = slash == std::string::npos ? std::string() : line.substr(slash + 1);
        if ((part != kSitesPart && part != kCatPart) || !IsValidRecordName(name)) {
            continue; // not a line this program wrote
        }
        fs::path const added = (part == kCatPart ? gwide.CatDir() : gwide.SitesDir()) / name;
        if (!fs::remove(added, ec) && ec) {
            throw WriteError(added);
        }
    }
    for (const char* part : {kSitesPart, kCatPart}) {
        fs::path const library = std::string_view(part) == kCatPart ? gwide.CatDir() : gwide.SitesDir();
        for (const std::string& name : LibraryFilesIn(folder / part)) {
            CopyFileAtomically(folder / part / name, library / name);
        }
    }
}

} // namespace

DataUpdate::DataUpdate(const TGWide& gwide, const Settings& settings, HttpClient& http, const Clock& clock,
                       DataUpdateView& view)
    : gwide_(gwide), http_(http), clock_(clock), view_(view),
      archive_file_(gwide.UpdatesDir() / kUpdateArchiveName),
      download_limit_mb_(std::max(settings.UpdateLimitMB, 1)) {
    EmptyUpdatesDir(gwide_);
    std::optional<int> const port = ParseUpdatePort(settings.PORT);
    if (!port) {
        view_.Message(msg::UpdateBadProxyPort(settings.PORT));
    } else if (!settings.PROXY.empty()) {
        proxy_ = HttpProxy{settings.PROXY + ":" + std::to_string(*port), {}, {}};
    }
}

bool DataUpdate::Start(const std::string& url) {
    // A size announced in an earlier run must not be used for this download's percentage.
    expected_ = kUnknownDownloadSize;
    view_.Status(msg::kUpdateConnecting);
    if (!Download(url)) {
        return false;
    }
    view_.BarPosition(0);
    view_.Status(msg::kUpdateUnzipping);
    return Unpack();
}

bool DataUpdate::Download(const std::string& url) {
    std::error_code ec;
    fs::create_directories(gwide_.UpdatesDir(), ec);
    std::ofstream out(archive_file_, std::ios::binary | std::ios::trunc);
    if (!out) {
        view_.Message(WriteError(archive_file_).what());
        return false;
    }
    HttpClientRequest request;
    request.method = HttpMethod::Get;
    request.url = url;
    request.timeout_seconds = 0; // a large archive over a slow line may take long; a stall still ends it
    request.stall_seconds = kStallSeconds;
    request.proxy = proxy_;
    request.user_agent = kUpdateUserAgent;
    // A server that sends more than the limit, announced or not, is cut off there: without a length it
    // could fill the disk before the archive is ever looked at.
    std::uint64_t const limit = static_cast<std::uint64_t>(download_limit_mb_) * 1024 * 1024;
    std::uint64_t body_bytes = 0;
    bool too_large = false;
    request.should_abort = [this, &too_large] { return cancelled_.load() || too_large; };
    request.body_sink = [&out, &body_bytes, &too_large, limit](std::string_view piece) {
        if (piece.size() > limit - body_bytes) {
            too_large = true;
            return false;
        }
        body_bytes += piece.size();
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(out);
    };
    request.on_connected = [this](std::string_view description) {
        view_.Trace("Connected: " + std::string(description), false);
    };
    request.on_disconnected = [this](std::string_view description) {
        view_.Trace("Disconnected: " + std::string(description), false);
    };
    request.on_header = [this, &too_large, limit](std::string_view name, std::string_view value) {
        view_.Trace("Header: " + std::string(name) + ":" + std::string(value), false);
        std::string upper(name);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::uint64_t length = 0;
        if (upper == "CONTENT-LENGTH" &&
            std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc()) {
            expected_ = length;
            view_.BarRange(expected_);
            too_large = too_large || length > limit;
        }
    };
    request.on_progress = [this](std::uint64_t received) {
        view_.Trace(std::to_string(received) + " bytes written", true);
        view_.BarPosition(received);
        view_.Status(msg::UpdateReceived(received, expected_));
        if (expected_ != 0) { // a length of 0 announced would divide by zero: the counter then stays
            view_.Percent(static_cast<int>(std::min<std::uint64_t>(received * 100 / expected_, 100)));
        }
    };

    HttpClientResponse const response = http_.Send(request);
    bool const written = static_cast<bool>(out.flush());
    out.close();
    std::string failure;
    if (too_large) {
        failure = msg::UpdateDownloadTooLarge(download_limit_mb_);
    } else if (!response.ok) {
        failure = written ? response.error : WriteError(archive_file_).what();
    } else if (response.status < 200 || response.status > 299) {
        failure = msg::UpdateServerRefused(response.status);
    } else if (!written) {
        failure = WriteError(archive_file_).what();
    }
    if (failure.empty()) {
        return true;
    }
    fs::remove(archive_file_, ec);
    if (too_large) {
        view_.Failure(failure);
    } else if (!cancelled_) { // a cancel comes from a window that is closing: nothing to tell
        view_.Message(failure);
    }
    return false;
}

bool DataUpdate::Unpack() {
    std::error_code ec;
    if (!fs::is_regular_file(archive_file_, ec)) {
        return false;
    }
    if (!Extract() || cancelled_) {
        EmptyUpdatesDir(gwide_);
        return false;
    }
    view_.Status(msg::kUpdateCopyFiles);
    if (!BackUpLibraryFiles()) {
        EmptyUpdatesDir(gwide_);
        return false;
    }
    try {
        KeepSimtelPassword(gwide_, [this] { CopyStep(); });
    } catch (const std::exception& e) { // the library is updated all the same; the user can type it again
        view_.Message(e.what());
    }
    view_.Status(msg::kUpdateDeletingArchive);
    view_.Status(msg::kUpdateDone);
    completed_ = true;
    view_.Message(msg::kUpdateComplete);
    return true;
}

// Unpacks every acceptable member flat into UpdatesDir. Any damage stops the whole update before the
// library is touched: a half-unpacked library is worse than the old one. So do two members that would
// become one file: which of them the publisher meant is unknown, and taking either could pair a site's
// settings with another's scripts, so the library stays whole as it was.
bool DataUpdate::Extract() {
    struct Planned {
        const ZipMember* member;
        std::string flat;
    };
    try {
        ZipReader const reader(archive_file_);
        std::vector<std::string> const user_site_files = UserSiteFiles(gwide_);
        std::vector<Planned> plan;
        for (const ZipMember& member : reader.Members()) {
            if (member.directory) {
                continue;
            }
            if (auto const reason = MemberRefusal(member.name, user_site_files)) {
                std::string const line = msg::UpdateMemberRefused(member.name, *reason);
                view_.Status(line);
                view_.Trace(line, false);
                continue;
            }
            std::string flat = member.name.substr(member.name.rfind('/') + 1);
            auto const same = std::find_if(
                plan.begin(), plan.end(), [&flat](const Planned& p) { return SameNameNoCase(p.flat, flat); });
            if (same != plan.end()) {
                view_.Failure(msg::UpdateMembersCollide(same->member->name, member.name, flat));
                return false;
            }
            plan.push_back({&member, std::move(flat)});
        }
        if (plan.empty()) {
            view_.Failure(msg::kUpdateNoDataFiles);
            return false;
        }
        std::uint64_t unpacked = 0;
        for (const auto& [member, flat] : plan) {
            if (cancelled_) {
                return false;
            }
            if (member->size > unpack_limit_ - unpacked) {
                throw ZipReadError("The archive unpacks to more than " +
                                   std::to_string(unpack_limit_ / 1024) + " KB");
            }
            view_.Status("Unzipping " + flat);
            std::uint64_t const steps = member->size < 2 * kBarStepBytes ? 1 : member->size / kBarStepBytes;
            view_.BarRange(steps);
            view_.BarPosition(member->size < kBarStepBytes ? 1 : 0);

            fs::path const target = gwide_.UpdatesDir() / flat;
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            std::uint64_t read = 0;
            reader.Read(*member, unpack_limit_ - unpacked, [&](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                read += piece.size();
                view_.BarPosition(std::min(steps, read / kBarStepBytes));
            });
            if (!out.flush()) {
                throw ZipReadError(WriteError(target).what());
            }
            unpacked += read;
        }
        view_.BarPosition(0);
        return true;
    } catch (const ZipReadError& e) {
        view_.Failure(std::string(msg::kUpdateExtractorError) + e.what());
        return false;
    }
}

// Keeps a copy of every library file the unpacked files will replace, and the names of those they add.
// Nothing is copied into the library unless this succeeded.
bool DataUpdate::BackUpLibraryFiles() {
    fs::path const folder = NewBackupFolder(gwide_, clock_.Now());
    std::error_code ec;
    try {
        std::vector<std::string> added;
        for (const std::string& name : LibraryFilesIn(gwide_.UpdatesDir())) {
            if (Contains(name, kUpdateArchiveName)) {
                continue;
            }
            bool const category = IsCategoryList(name);
            fs::path const current = (category ? gwide_.CatDir() : gwide_.SitesDir()) / name;
            std::string const part = category ? kCatPart : kSitesPart;
            if (fs::is_regular_file(current, ec)) {
                CopyFileAtomically(current, folder / part / name);
            } else {
                added.push_back(part + "/" + name);
            }
        }
        fs::create_directories(folder, ec);
        SaveLineList(folder / kAddedList, added);
        return true;
    } catch (const std::exception& e) {
        view_.Message(e.what());
        fs::remove_all(folder, ec);
        return false;
    }
}

void DataUpdate::CopyStep() {
    std::error_code ec;
    if (fs::is_regular_file(gwide_.UpdatesDir() / "Sites.dat", ec)) {
        view_.Status(msg::kUpdateCopyingSitesDat);
        CopyIntoLibrary("Sites.dat", gwide_.SitesDir());
    }
    std::vector<std::string> const names = LibraryFilesIn(gwide_.UpdatesDir());
    for (const std::string& name : names) {
        if (!IsCategoryList(name) && !Contains(name, kUpdateArchiveName)) {
            view_.Status(std::string(msg::kUpdateCopying) + name);
            CopyIntoLibrary(name, gwide_.SitesDir());
        }
    }
    for (const std::string& name : names) {
        if (IsCategoryList(name)) {
            view_.Status(std::string(msg::kUpdateCopying) + name);
            CopyIntoLibrary(name, gwide_.CatDir());
        }
    }
    view_.Status(msg::kUpdateCleaning);
    EmptyUpdatesDir(gwide_);
}

void DataUpdate::CopyIntoLibrary(const std::string& name, const fs::path& folder) {
    // The failure stays with this one file: its old version remains in the library, and CopyStep
    // is not told.
    try {
        CopyFileAtomically(gwide_.UpdatesDir() / name, folder / name);
    } catch (const std::exception& e) { // shown, and the next file goes on
        view_.Message(e.what());
    }
}

// Removes the plain files, the archive included, and leaves subfolders. A missing folder or a file
// that cannot be deleted is passed over silently.
void EmptyUpdatesDir(const TGWide& gwide) {
    std::error_code ec;
    for (const std::string& name : FilesIn(gwide.UpdatesDir())) {
        fs::remove(gwide.UpdatesDir() / name, ec);
    }
}

fs::path DataBackupsDir(const TGWide& gwide) {
    return gwide.SitesDir() / "backups";
}

fs::path NewBackupFolder(const TGWide& gwide, const LocalDateTime& when) {
    fs::path const base = DataBackupsDir(gwide) / BackupStamp(when);
    fs::path folder = base;
    std::error_code ec;
    for (int n = 2; fs::exists(folder, ec); ++n) {
        folder = base.string() + " (" + std::to_string(n) + ")";
    }
    return folder;
}

std::optional<std::string> LastDataBackup(const TGWide& gwide) {
    std::optional<std::string> last;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(DataBackupsDir(gwide), ec)) {
        std::string const name = entry.path().filename().string();
        // The greatest name is the newest because of the stamp's fixed format. Folders without the
        // list are skipped, and a missing backups folder gives nothing.
        if (entry.is_directory(ec) && fs::is_regular_file(entry.path() / kAddedList, ec) &&
            (!last || name > *last)) {
            last = name;
        }
    }
    return last;
}

bool UndoLastDataUpdate(const TGWide& gwide) {
    std::optional<std::string> const last = LastDataBackup(gwide);
    if (!last) {
        return false;
    }
    fs::path const folder = DataBackupsDir(gwide) / *last;
    KeepSimtelPassword(gwide, [&gwide, &folder] { PutBackupBack(gwide, folder); });
    std::error_code ec;
    fs::remove_all(folder, ec);
    return true;
}

} // namespace postrix
