// The FTP channel of a run: for the loaded site and the run's application, one upload attempt at a time —
// log on, stage the archive (zipped or copied into the files folder), write the added text file, send the
// files, list what was sent — with every line of the FTP list and the run log, and the replies that give
// the site up.
#pragma once

#include "core/net/FtpClient.h"
#include "core/scripts/Expansion.h"
#include "core/scripts/ScriptKinds.h"
#include "core/submit/ChannelOutput.h"
#include "core/submit/SendPlan.h"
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

// The size in a long listing's entry for `remote_file` (remote path included; the entry names the file
// alone), or nothing when the entry is for another file or shows no size (a number too large for a file
// is none). A Unix-style entry gives its
// fifth field; any other entry the characters 30 to 38 (counting from 1), blanks removed.
std::optional<std::int64_t> ListedSizeOf(std::string_view entry, std::string_view remote_file);

// A binary upload of a row's main file cut short once its data had begun to flow. The next attempt of the
// row sends only the rest, from the same local file, left as it was (an archive is not built again: a new
// build could differ in its bytes), when the server's file of that name is that upload's part; otherwise
// it sends the whole file.
struct FtpCutUpload {
    std::string remote;
    std::filesystem::path local;
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
    std::uint64_t may_hold = 0; // the most bytes of it the server can hold from the cut upload
};

class FtpChannel {
public:
    // `skip` is set by the replies that make another attempt pointless; Skip and Cancel of the run set
    // `skip` or `cancel`, which end the transfer under way.
    FtpChannel(const ExpansionInputs& inputs, const TGWide& gwide, FtpClient& client,
               const Settings& settings, std::atomic<bool>& skip, const std::atomic<bool>& cancel,
               ChannelOutput output);

    // One attempt for the site and application of `inputs`; true when every file was sent. A reply that gives
    // the site up sets `skip` and puts its reason into `ftp_error`. The connection ends with the attempt.
    bool UploadAttempt(std::string& ftp_error);

    // Before UploadAttempt: the upload the row's previous attempt left cut short, if any.
    void ResumeFrom(std::optional<FtpCutUpload> cut) { resume_ = std::move(cut); }
    // After UploadAttempt: this attempt's main upload, when it was cut short after its data began to flow.
    const std::optional<FtpCutUpload>& CutUpload() const { return cut_; }
    // After UploadAttempt: the server confirmed the attempt's main file whole (226), whatever failed after.
    bool MainConfirmed() const { return main_confirmed_; }

    // The lines of the FTP list since the channel was made or the transcript was cleared: the site's FTP
    // page. The password never appears in it.
    std::vector<std::string> Transcript() const { return transcript_; }
    void ClearTranscript() { transcript_.clear(); }

    // Size of the last file sent as the server listed it (0 until a listing showed one), and as it went
    // on the wire (a text file's line ends counted as CR LF).
    std::int64_t ListedSize() const { return listed_size_; }
    std::uint64_t SentSize() const { return sent_size_; }
    // Size of the staged archive, measured just before it was sent.
    std::uint64_t SentArchiveSize() const { return sent_archive_size_; }

private:
    bool Logon(const FtpLogon& logon);
    // Writes a ready added text file into the files folder; false when it cannot be written.
    bool PrepareAddedFile(const AddedTextFile& added);
    bool Package(const UploadPlan& plan);
    bool SendOneFile(const FtpUpload& upload);
    // Whether `upload` is the one cut short last time, its local file unchanged since.
    bool CanResume(const FtpUpload& upload) const;
    // On a Simtel site: a refusal to overwrite a file the server holds is logged with what to do about it
    // and gives the site up. True when that was the refusal.
    bool RefusedOverwrite();
    // On a Simtel site: a file the server lists at another size than was sent fails and gives the site up.
    void CheckSimtelSize(std::uint64_t local_size);
    bool SendAndReport(const FtpUpload& upload, std::string_view sent_name);
    std::string Refusal(const FtpLogon& logon, const AddedTextFile& added, const UploadPlan& plan) const;
    FtpEvents Events();
    void OnTrail(FtpTrailKind kind, std::string_view text);
    void Fatal(std::string_view reason);
    void List(std::string line);

    const ExpansionInputs& inputs_;
    const TGWide& gwide_;
    FtpClient& client_;
    const Settings& settings_;
    std::atomic<bool>& skip_;
    const std::atomic<bool>& cancel_;
    ChannelOutput out_;

    bool attempt_failed_ = false;
    std::string ftp_error_text_;
    std::string last_ftp_error_;
    std::string refusal_; // the last refusing server reply (4xx, 5xx) of the file being sent
    std::string remote_file_;
    std::int64_t listed_size_ = 0;
    std::uint64_t sent_size_ = 0;
    std::uint64_t sent_archive_size_ = 0;
    std::vector<std::string> transcript_;
    std::optional<FtpCutUpload> resume_;
    std::optional<FtpCutUpload> cut_;
    bool resuming_ = false;       // the file being sent goes on where the last attempt stopped
    bool transfer_began_ = false; // the file being sent has begun to flow
    std::string main_remote_;     // the remote name of the attempt's main upload
    bool main_confirmed_ = false;
    std::string last_command_; // the verb of the last command sent, which the next replies answer
};

} // namespace postrix
