// What the runs sent to each site of one application, and how each channel ended: the memory that keeps a
// crash, a lost connection or a second click from posting the same version twice. A small text file beside
// the application's choices file: each change is one line appended and flushed to disk (the latest line of a
// site is its entry), and a run starts by rewriting the file with one line a site.
#pragma once

#include "core/workspace/GlobalWide.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

enum class JournalState {
    Pending,   // written before a channel starts; read back, it means the run ended inside the channel
    Posted,    // the site took it
    Failed,    // nothing reached the site, or the site refused it: safe to send again
    Uncertain, // the request went out but its answer never came: the site may hold it
};

// When a change reaches the file. Now: appended and flushed to disk before the call returns (a step taken
// before anything is sent). Written: appended without waiting for the disk (a step after a send: should
// the system lose it in a power cut, the file shows the step before it, a channel still pending, which
// reads as uncertain, never as a second post). Later: with the next change written. A change held back is
// lost only when the run dies before that next change, and the file then shows the step before it.
enum class JournalWrite { Now, Written, Later };

// The channels a site's entry records; Site is the row as a whole.
enum class JournalChannel { Site, Ftp, Http, Mail };

std::string_view JournalStateName(JournalState state);

// The journal's file: "<name>_JOURNAL.dat" in the data folder; nothing for a name that cannot be a file name.
std::optional<std::filesystem::path> RunJournalFile(const TGWide& gwide, std::string_view app_name);

class RunJournal {
public:
    struct SiteEntry {
        std::string version; // the application's version the entry is about
        std::string when;    // when the site was last started
        std::map<JournalChannel, JournalState> states;
    };

    // Reads the file when there is one. A run that ended inside a channel left it "pending": that channel
    // and its site read as uncertain; a site left pending between channels reads as failed, since no
    // request of it was under way. Lines that cannot be read are passed over.
    explicit RunJournal(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    // The site's entry, or nothing when no run has started it.
    const SiteEntry* Find(std::string_view site) const;
    // The outcome of the site's last run, when that run was for `version`.
    std::optional<JournalState> SiteState(std::string_view site, std::string_view version) const;
    // The sites whose last run, for `version`, ended in `state`, in name order.
    std::vector<std::string> SitesIn(JournalState state, std::string_view version) const;

    // Rewrites the file with one line a site (made when missing), flushed to disk. Throws WriteError.
    void Compact();

    // Each change is written as `write` says: at once, the site's entry appended as a line; a write throws
    // WriteError, and the journal in memory keeps the change. A site starts afresh: its earlier entry is
    // dropped.
    void BeginSite(std::string_view site, std::string_view version, std::string_view when,
                   JournalWrite write = JournalWrite::Now);
    void SetState(std::string_view site, JournalChannel channel, JournalState state,
                  JournalWrite write = JournalWrite::Now);

private:
    void Load();
    void Append(std::string_view site, JournalWrite write) const;
    std::string Line(const std::string& site, const SiteEntry& entry) const;
    // The file's lines as the journal in memory stands: the heading and one line a site.
    std::vector<std::string> Lines() const;

    std::filesystem::path file_;
    std::map<std::string, SiteEntry, std::less<>> sites_;
};

} // namespace postrix
