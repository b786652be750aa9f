#include "core/submit/FtpChannel.h"

#include "core/app/Endpoints.h"
#include "core/partners/SimtelMessages.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/submit/Packaging.h"
#include "core/workspace/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <sstream>

namespace postrix {
namespace {

namespace fs = std::filesystem;

struct FatalReply {
    std::string_view code;
    std::string_view reason;
};

// Replies after which no attempt can succeed; 530 (log-on refused) is looked for first and on every reply,
// the others only as the answer to an upload: a file the server does not hold (550 to SIZE), or will not
// list or read back (550 to LIST or RETR), is no refusal of the upload.
constexpr FatalReply kLogonRefused{"530", "Unable to Log in."};
constexpr FatalReply kFatalReplies[] = {
    {"452", "Insufficient disk space on remote system."},
    {"550", "FTP Access Denied."},
    {"553", "Overwrite permission not allowed.  Rename your file."},
};
// A server closing the connection: the attempt fails, and the run may try again.
constexpr std::string_view kServiceClosing = "421";
// How the Simtel servers mark the refusal to replace a file they hold.
constexpr std::string_view kOverwriteMark = "(Overwrite)";

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A listed size: decimal digits alone. A number larger than any file can be is no size: the server's
// listing must not end the upload.
std::optional<std::int64_t> SizeNumber(std::string_view text) {
    std::int64_t size = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (!AllDigits(text) || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return size;
}

std::string MaskedCommand(std::string_view line) {
    if (Upper(line.substr(0, 5)) == "PASS ") {
        return "PASS ********";
    }
    return std::string(line);
}

std::string_view LineBreakIn(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return " contains a line break";
    }
    if (text.find('\0') != std::string_view::npos) {
        return " contains a null character";
    }
    return {};
}

// The added text file is written into the files folder under a name a site definition chose; site
// definitions come from downloads and other users, so the name must not lead anywhere else.
bool IsPlainFileName(std::string_view name) {
    bool const has_control =
        std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    return !name.empty() && name != "." && name != ".." && !has_control &&
           name.find_first_of("/\\") == std::string_view::npos && name.find(':') == std::string_view::npos;
}

std::string FileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

} // namespace

std::optional<std::int64_t> ListedSizeOf(std::string_view entry, std::string_view remote_file) {
    auto const slash = remote_file.find_last_of('/');
    std::string_view const name =
        slash == std::string_view::npos ? remote_file : remote_file.substr(slash + 1);
    if (name.empty() || Upper(entry).find(Upper(name)) == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields{std::string(entry)};
    std::vector<std::string> words;
    for (std::string word; fields >> word;) {
        words.push_back(word);
    }
    // "-rw-r--r--   1 owner group   12345 Dec 15 13:00 name": servers differ in the widths, not the order.
    bool const unix_style = words.size() >= 9 && words[0].size() == 10 && AllDigits(words[1]);
    if (unix_style) {
        return SizeNumber(words[4]);
    }
    std::string column(entry.substr(std::min<std::size_t>(29, entry.size()), 9));
    column.erase(std::remove(column.begin(), column.end(), ' '), column.end());
    return SizeNumber(column);
}

FtpChannel::FtpChannel(TEngBuild& engine, FtpClient& client, const Settings& settings,
                       std::atomic<bool>& skip, const std::atomic<bool>& cancel, ChannelOutput output)
    : engine_(engine), client_(client), settings_(settings), skip_(skip), cancel_(cancel),
      out_(std::move(output)) {}

void FtpChannel::List(std::string line) {
    out_.List(line);
    transcript_.push_back(std::move(line));
}

void FtpChannel::Fatal(std::string_view reason) {
    attempt_failed_ = true;
    ftp_error_text_ = reason;
    skip_ = true;
}

void FtpChannel::OnTrail(FtpTrailKind kind, std::string_view text) {
    static constexpr std::string_view kPrefixes[] = {"CLIENT: ", "SERVER: ", "INFO: "};
    std::string const shown = std::string(kPrefixes[static_cast<int>(kind)]) +
                              (kind == FtpTrailKind::Client ? MaskedCommand(text) : std::string(text));
    if (kind == FtpTrailKind::Client) {
        last_command_ = Upper(text.substr(0, text.find(' ')));
    }
    bool const answers_upload = last_command_ == "STOR" || last_command_ == "APPE";
    if (kind == FtpTrailKind::Server) {
        if (text.starts_with('4') || text.starts_with('5')) {
            refusal_ = text;
        }
        if (text.starts_with(kLogonRefused.code)) {
            // The Simtel sites share a password that Simtel changes now and then: say where the new one is.
            Fatal(IsSimtelSite(engine_.site.name)
                      ? msg::SimtelPasswordRefused(ReadEndpoints(engine_.gwide().RootDir()))
                      : std::string(kLogonRefused.reason));
        }
        for (auto const& reply : kFatalReplies) {
            if (!attempt_failed_ && answers_upload && text.starts_with(reply.code)) {
                Fatal(reply.reason);
            }
        }
    }
    List(shown);
    if (kind == FtpTrailKind::Server && text.starts_with(kServiceClosing)) {
        List("ERR Event: " + std::string(text));
        out_.Status("FTP Error");
        attempt_failed_ = true;
    }
    // A call that ends well after such a reply still has its reason: the reply itself.
    if (kind == FtpTrailKind::Server && attempt_failed_ && last_ftp_error_.empty()) {
        last_ftp_error_ = text;
    }
}

FtpEvents FtpChannel::Events() {
    FtpEvents events;
    events.trail = [this](FtpTrailKind kind, std::string_view text) { OnTrail(kind, text); };
    // A reply that gave the site up has set `skip` too: that one lets the call end by itself.
    events.should_abort = [this] { return cancel_.load() || (skip_.load() && ftp_error_text_.empty()); };
    events.transfer_started = [this] {
        transfer_began_ = true;
        List("TRANSFER BEGIN.");
        out_.Status("Starting Transfer");
    };
    events.transferred = [this](std::uint64_t sent) {
        out_.Status("Bytes Transferred: " + std::to_string(sent));
        out_.Bytes(sent);
    };
    events.transfer_ended = [this] { List("TRANSFER END."); };
    return events;
}

bool FtpChannel::Logon(const FtpLogon& logon) {
    attempt_failed_ = false;
    FtpLogonData data{logon.host, logon.user, logon.password, settings_.FTPPassiveMode};
    data.tls = engine_.site.FTP_TLS;
    data.ca_file = settings_.CAFILE;
    last_ftp_error_.clear();
    FtpResult const result = client_.Logon(data, Events());
    if (!result.ok) {
        last_ftp_error_ = result.error;
        attempt_failed_ = true;
        List("[Unable To Connect.]");
    }
    // A refused log-on that gives the site up is logged by the run with its reason; any other is logged here,
    // or the run log would not say why the site failed.
    if (attempt_failed_ && ftp_error_text_.empty()) {
        out_.Log(msg::FtpSiteError(engine_.site.name, last_ftp_error_));
    }
    return !attempt_failed_;
}

std::string FtpChannel::Refusal(const FtpLogon& logon, const AddedTextFile& added,
                                const UploadPlan& plan) const {
    struct Field {
        std::string_view what;
        std::string_view text;
    };
    std::vector<Field> fields{{"The FTP server name", logon.host},
                              {"The FTP user name", logon.user},
                              {"The FTP password", logon.password}};
    fields.push_back({"The FTP file name", added.name});
    for (auto const& upload : plan.uploads) {
        fields.push_back({"The remote file name", upload.remote});
    }
    for (auto const& field : fields) {
        if (std::string_view const problem = LineBreakIn(field.text); !problem.empty()) {
            return std::string(field.what) + std::string(problem);
        }
    }
    if (added.state == AddedTextFile::State::Ready && !IsPlainFileName(added.name)) {
        return "The FTP file name \"" + added.name + "\" does not name a file in the files folder";
    }
    // A ready ZIP kept in the files folder under the staged name is the staged archive itself: the text
    // file would be added to the user's own archive, and every site would change it again.
    std::error_code ec;
    if (plan.packaging == UploadPlan::Packaging::Copy && !plan.to_archive.empty() &&
        fs::equivalent(engine_.sources.app->localpath, plan.staged, ec)) {
        return "The application's archive " + plan.staged +
               " would take the site's text file into itself; keep it outside the files folder";
    }
    return {};
}

bool FtpChannel::PrepareAddedFile(const AddedTextFile& added) {
    fs::path const target = engine_.gwide().FilesDir() / added.name;
    try {
        // Written under a temporary name and renamed, so a half-written text never goes out.
        WriteFileAtomically(target, added.content);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool FtpChannel::Package(const UploadPlan& plan) {
    fs::path const staged = plan.staged;
    std::error_code ec;
    std::string error;
    // Built fresh for every attempt: an archive left by an earlier run may hold another site's text file.
    if (plan.packaging == UploadPlan::Packaging::Zip) {
        fs::remove(staged, ec);
        List("Zipping File: " + plan.staged);
        if (plan.to_archive.size() > 1) {
            List("Adding To Zip File: " + plan.to_archive.back());
        }
        error = AddToArchive(staged, {plan.to_archive.begin(), plan.to_archive.end()}, true);
    } else {
        fs::path const source = engine_.sources.app->localpath;
        // An application file kept in the files folder itself is already staged; removing it would lose it.
        if (!fs::equivalent(source, staged, ec)) {
            fs::remove(staged, ec);
            List("Preparing Zip File: " + plan.staged);
            error = CopyArchive(source, staged);
        }
        if (error.empty() && !plan.to_archive.empty()) {
            List("Adding To Zip File: " + plan.to_archive.back());
            error = AddToArchive(staged, {plan.to_archive.back()}, false);
        }
    }
    if (!error.empty()) {
        List("EXCEPTION: " + error);
    }
    return error.empty() && fs::is_regular_file(staged, ec);
}

bool FtpChannel::RefusedOverwrite() {
    for (std::string const* text : {&refusal_, &last_ftp_error_}) {
        if (text->find(kOverwriteMark) != std::string::npos) {
            std::string const& site = engine_.site.name;
            out_.Log(site + " -> FTP error: " + *text);
            out_.Log(msg::SimtelRemoveFile(ReadEndpoints(engine_.gwide().RootDir())));
            skip_ = true;
            return true;
        }
    }
    return false;
}

void FtpChannel::CheckSimtelSize(std::uint64_t local_size) {
    if (listed_size_ >= 0 && static_cast<std::uint64_t>(listed_size_) == local_size) {
        return;
    }
    attempt_failed_ = true;
    skip_ = true;
    last_ftp_error_ = msg::SimtelSizeMismatch(ReadEndpoints(engine_.gwide().RootDir()));
}

bool FtpChannel::SendOneFile(const FtpUpload& upload) {
    attempt_failed_ = false;
    last_ftp_error_.clear();
    remote_file_ = upload.remote;
    refusal_.clear();
    std::string const& site = engine_.site.name;
    bool const simtel = IsSimtelSite(site);
    // Measured before sending: what the server lists afterwards must be this long.
    std::error_code ec;
    std::uint64_t const local_size = fs::file_size(upload.local, ec);
    transfer_began_ = false;
    FtpUploadResult const sent = resuming_ ? client_.Resume(upload.local, upload.remote, resume_->may_hold)
                                           : client_.Upload(upload.local, upload.remote,
                                                            upload.ascii ? FtpMode::Ascii : FtpMode::Binary);
    resuming_ = false;
    bool const is_main = upload.remote == main_remote_ && !upload.ascii;
    if (sent.ok) {
        sent_size_ = sent.bytes_sent;
        main_confirmed_ = main_confirmed_ || is_main;
    } else {
        last_ftp_error_ = sent.error;
        attempt_failed_ = true;
        List("EXCEPTION: " + sent.error);
        if (transfer_began_ && is_main && !ec) {
            cut_ = FtpCutUpload{upload.remote, upload.local, local_size,
                                fs::last_write_time(upload.local, ec), sent.may_hold};
        }
    }
    FtpListResult const listing = client_.ListLong(upload.remote);
    if (!listing.ok && sent.ok) {
        // The listing only checks a file the server has confirmed: the file is there all the same.
        std::string const line = msg::FtpListingFailedAfterUpload(listing.error);
        List(line);
        out_.Log(site + " -> " + line);
    } else if (!listing.ok) {
        attempt_failed_ = true;
    }
    // A Simtel server that keeps a file of this name never takes it again: asking once more is pointless.
    if (simtel && attempt_failed_ && RefusedOverwrite()) {
        return false;
    }
    if (!listing.ok && !sent.ok) {
        // The upload's own reason, not the listing's that came after it.
        if (!simtel) {
            out_.Log(site + " -> --FTP error: " + last_ftp_error_);
        }
        return false;
    }
    if (listing.left_out > 0) {
        List(msg::FtpListingCut(listing.left_out));
    }
    for (auto const& entry : listing.entries) {
        out_.Status("Getting Directory Info");
        if (auto const size = ListedSizeOf(entry, remote_file_)) {
            listed_size_ = *size;
        }
    }
    // A text file may change its line ends on the server; an archive or program must arrive whole.
    if (simtel && listing.ok && !attempt_failed_ && !upload.ascii && !ec) {
        CheckSimtelSize(local_size);
    }
    if (attempt_failed_) {
        out_.Log(msg::FtpSiteError(site, last_ftp_error_));
        return false;
    }
    return true;
}

// Sends one file of the plan and writes its lines; a failed send ends the connection.
bool FtpChannel::SendAndReport(const FtpUpload& upload, std::string_view sent_name) {
    List("Sending File -> " + upload.remote);
    if (SendOneFile(upload)) {
        out_.Log("Uploaded " + std::string(sent_name) + " to " + engine_.site.name);
        return true;
    }
    List("ERROR SENDING FILE -> " + upload.remote);
    client_.Logoff();
    return false;
}

bool FtpChannel::CanResume(const FtpUpload& upload) const {
    std::error_code ec;
    return resume_ && !upload.ascii && resume_->remote == upload.remote && resume_->local == upload.local &&
           fs::file_size(upload.local, ec) == resume_->size && !ec &&
           fs::last_write_time(upload.local, ec) == resume_->modified && !ec;
}

bool FtpChannel::UploadAttempt(std::string& ftp_error) {
    attempt_failed_ = false;
    ftp_error_text_.clear();
    listed_size_ = 0;
    main_confirmed_ = false;
    last_command_.clear();
    client_.Logoff();
    std::string const& site = engine_.site.name;
    out_.Status("logging on to " + site);

    FtpLogon const logon = BuildFtpLogon(engine_);
    AddedTextFile added = BuildAddedTextFile(engine_);
    TGWide const& gwide = engine_.gwide();
    AppRecord const& app = *engine_.sources.app;
    if (std::string const refused =
            Refusal(logon, added, PlanUpload(gwide, engine_.site, app, logon.remote_path, added));
        !refused.empty()) {
        // Nothing has been sent, and no attempt can do better: the site is given up with the reason.
        List(refused);
        Fatal(refused);
        ftp_error = refused;
        return false;
    }

    bool ok = Logon(logon);
    if (ok) {
        std::error_code ec;
        fs::create_directories(gwide.FilesDir(), ec);
        if (added.state == AddedTextFile::State::Ready && !PrepareAddedFile(added)) {
            // The archive still goes; the text file does not.
            added.state = AddedTextFile::State::Failed;
        }
        UploadPlan const plan = PlanUpload(gwide, engine_.site, app, logon.remote_path, added);
        bool const staged = plan.packaging != UploadPlan::Packaging::AsIs;
        FtpUpload const& main = plan.uploads.front();
        main_remote_ = main.remote;
        resuming_ = CanResume(main);
        if (resuming_) {
            List("Resuming File -> " + main.remote);
        }
        if (staged && !resuming_ && !Package(plan)) {
            ok = false;
        } else {
            if (staged) {
                sent_archive_size_ = fs::file_size(plan.staged, ec);
            }
            ok = SendAndReport(main, staged ? FileNameOf(plan.staged) : main.remote);
            if (ok && plan.uploads.size() > 1) {
                ok = SendAndReport(plan.uploads.back(), added.name);
            }
        }
    }
    // The attempt's connection ends with it, whatever its outcome.
    client_.Logoff();
    if (!ftp_error_text_.empty()) {
        ftp_error = ftp_error_text_;
    }
    return ok && !attempt_failed_;
}

} // namespace postrix
