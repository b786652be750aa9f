// The data-file update: the publisher's site library archive is downloaded, checked whole, unpacked and
// copied over the user's library. What it replaces is kept in a dated backup, so the update can be undone.
#pragma once

#include "core/net/HttpClient.h"
#include "core/ports/Clock.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// What the update window shows. Called on the thread that runs the update, in order.
class DataUpdateView {
public:
    virtual ~DataUpdateView() = default;
    virtual void Status(std::string_view text) = 0;
    // The progress bar: its maximum (its minimum stays 0) and its position.
    virtual void BarRange(std::uint64_t maximum) = 0;
    virtual void BarPosition(std::uint64_t position) = 0;
    // The "% Complete" counter; 0 shows blank.
    virtual void Percent(int percent) = 0;
    // The transfer trace, never shown to the user; `replace_last` overwrites its last line.
    virtual void Trace(std::string_view line, bool replace_last) = 0;
    // A message the user must acknowledge: a failure, or the completion.
    virtual void Message(std::string_view text) = 0;
    // A failure that ends the update, for the status line and a message alike. A front end that prints
    // both would print it twice; it may show it once.
    virtual void Failure(std::string_view text) {
        Status(text);
        Message(text);
    }
};

// The expected size of a download until the server announces one: the largest signed 32-bit number.
inline constexpr std::uint64_t kUnknownDownloadSize = 2147483647;
// The site library unpacks to a few megabytes; an archive that unpacks to more is refused as a zip bomb.
inline constexpr std::uint64_t kMaxUnpackedBytes = 256ull * 1024 * 1024;
// The user agent of the download.
inline constexpr std::string_view kUpdateUserAgent = "PostrixWeb";
inline constexpr std::string_view kUpdateArchiveName = "pxsites.zip";

// One update, as its window lives: made when the window opens, used by its button, dropped with it.
class DataUpdate {
public:
    // The window's opening: the completion mark is cleared, UpdatesDir emptied (leftovers of an update
    // that broke off go), and the proxy taken from "PROXY" and "PORT". A "PORT" that is no whole number
    // from 0 to 65535 is shown, and the download then goes without a proxy.
    DataUpdate(const TGWide& gwide, const Settings& settings, HttpClient& http, const Clock& clock,
               DataUpdateView& view);

    // Where the download is written: UpdatesDir + "pxsites.zip".
    const std::filesystem::path& ArchiveFile() const { return archive_file_; }
    // The proxy the download uses ("host:port"), if any.
    const std::optional<HttpProxy>& Proxy() const { return proxy_; }

    // "Start Update": downloads the archive from `url` into ArchiveFile, then unpacks it. True when the
    // library was updated. A failed download is shown and changes nothing; Start may be called again. A
    // download is stopped at "UpdateLimitMB" of the settings, announced or not, and its part deleted.
    bool Start(const std::string& url);

    // The unpack step on ArchiveFile: nothing when it is not there. Every member is checked (name, CRC,
    // size) before any library file is touched; a damaged archive changes nothing. A member that is the
    // user's own file is skipped; two members that unpack to one name, or no member left to unpack, refuse
    // the whole archive. The files the update replaces are backed up first, and the Simtel upload password
    // is kept. True when the library was updated.
    bool Unpack();

    // From any thread: stops a download, and keeps an unpack that has not begun copying from doing so.
    void Cancel() { cancelled_ = true; }

    // The completion mark.
    bool Completed() const { return completed_; }

    // The most the archive's members may unpack to, all together (kMaxUnpackedBytes unless set).
    void LimitUnpackedSize(std::uint64_t bytes) { unpack_limit_ = bytes; }

private:
    bool Download(const std::string& url);
    bool Extract();
    bool BackUpLibraryFiles();
    void CopyStep();
    void CopyIntoLibrary(const std::string& name, const std::filesystem::path& folder);

    const TGWide& gwide_;
    HttpClient& http_;
    const Clock& clock_;
    DataUpdateView& view_;
    std::filesystem::path archive_file_;
    std::optional<HttpProxy> proxy_;
    std::uint64_t expected_ = kUnknownDownloadSize;
    std::uint64_t unpack_limit_ = kMaxUnpackedBytes;
    int download_limit_mb_; // at least 1
    std::atomic<bool> cancelled_{false};
    bool completed_ = false;
};

// Deletes every file directly in UpdatesDir (not its folders); a file that cannot be deleted stays.
void EmptyUpdatesDir(const TGWide& gwide);

// Backups of the library files an update replaced: SitesDir + "backups", one folder per update named
// after its time ("2026-03-05 090702"), holding "sites" and "cat" and the list of files the update added.
std::filesystem::path DataBackupsDir(const TGWide& gwide);

// A folder for a new backup under DataBackupsDir, named after `when` ("2026-03-05 090702"), with " (2)",
// " (3)"... added while a folder of that name is there. Not created. Mass Change keeps its backups here too.
std::filesystem::path NewBackupFolder(const TGWide& gwide, const LocalDateTime& when);

// The name of the newest complete backup of an update, or nothing when there is none.
std::optional<std::string> LastDataBackup(const TGWide& gwide);

// Undoes the newest update: puts its backed-up files back, removes the files it added, keeps the Simtel
// upload password, and removes the backup. Throws WriteError when a file cannot be put back (the backup is
// then kept for another try). False when there is no backup.
bool UndoLastDataUpdate(const TGWide& gwide);

} // namespace postrix
