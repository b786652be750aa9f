// Fuzz target: a run journal found on disk (hostile or damaged), compacted, appended to and read again.
//
// Input: one byte giving the length of a site name, one the length of a version, those two texts, then
// the journal file's bytes.
//
// Invariants: reading never leaves a channel pending; compacting writes a UTF-8 heading and one CR LF line
// a site, reads back as the same entries and is idempotent; a site named with tabs, line breaks and
// backslashes is kept as data: appended steps read back as that site's entry, an interrupted channel as
// uncertain, and no other site's entry changes.
#include "FuzzCheck.h"
#include "ScratchFolder.h"

#include "core/submit/RunJournal.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using postrix::JournalChannel;
using postrix::JournalState;
using postrix::RunJournal;
using postrix::fuzz::Check;

constexpr std::string_view kHeading = "POSTRIX RUN JOURNAL 1";

// A compacted line's site name, read back without the journal's own code: the text before the first tab,
// a backslash taking the character after it.
std::string SiteOfLine(std::string_view line) {
    std::string name;
    for (std::size_t i = 0; i < line.size() && line[i] != '\t'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            char const next = line[++i];
            name += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next == '0' ? '\0' : next;
        } else {
            name += line[i];
        }
    }
    return name;
}

bool SameEntry(const RunJournal::SiteEntry* a, const RunJournal::SiteEntry* b) {
    return a != nullptr && b != nullptr && a->version == b->version && a->when == b->when &&
           a->states == b->states;
}

// The sites of a compacted file, after checking its layout.
std::vector<std::string> CompactedSites(const std::string& bytes) {
    Check(postrix::IsValidUtf8(bytes), "a compacted journal is UTF-8");
    Check(bytes.starts_with(std::string(kHeading) + "\r\n"), "a compacted journal starts with its heading");
    for (std::size_t pos = bytes.find_first_of("\r\n"); pos != std::string::npos;
         pos = bytes.find_first_of("\r\n", pos + 2)) {
        Check(bytes.compare(pos, 2, "\r\n") == 0, "every line of a compacted journal ends CR LF");
    }
    auto const lines = postrix::SplitLines(bytes);
    std::vector<std::string> sites;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        sites.push_back(SiteOfLine(lines[i]));
    }
    return sites;
}

void CheckSettled(const RunJournal::SiteEntry& entry) {
    Check(entry.states.contains(JournalChannel::Site), "an entry has the site's state");
    for (auto const& [channel, state] : entry.states) {
        Check(state != JournalState::Pending, "a journal read back has nothing pending");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static postrix::fuzz::ScratchFolder const scratch;
    if (size < 2) {
        return 0;
    }
    std::size_t const name_size = std::min<std::size_t>(data[0], size - 2);
    std::size_t const version_size = std::min<std::size_t>(data[1], size - 2 - name_size);
    std::string_view const rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // Names and versions reach the journal as the program holds every text: UTF-8.
    std::string const site = postrix::DecodeFileText(rest.substr(0, name_size));
    std::string const version = postrix::DecodeFileText(rest.substr(name_size, version_size));
    std::string_view const file_bytes = rest.substr(name_size + version_size);

    auto const file = scratch.path() / "Shareware App_JOURNAL.dat";
    postrix::fuzz::ScratchFolder::Write(file, file_bytes);

    RunJournal first(file);
    first.Compact();
    std::string const compacted = postrix::ReadFileBytes(file).value_or("");
    std::vector<std::string> const sites = CompactedSites(compacted);
    std::map<std::string, int> seen;
    for (const auto& name : sites) {
        Check(++seen[name] == 1, "a compacted journal has one line a site");
        Check(first.Find(name) != nullptr, "a compacted line is an entry of the journal");
        CheckSettled(*first.Find(name));
    }

    RunJournal second(file);
    for (const auto& name : sites) {
        Check(SameEntry(first.Find(name), second.Find(name)), "a compacted journal reads back the same");
    }
    second.Compact();
    Check(postrix::ReadFileBytes(file).value_or("") == compacted, "compacting is idempotent");

    // A run starts the site and is cut off inside its FTP upload.
    second.BeginSite(site, version, "2026-03-05 09:07:02\r\n");
    second.SetState(site, JournalChannel::Ftp, JournalState::Pending);
    RunJournal cut(file);
    auto const* entry = cut.Find(site);
    Check(entry != nullptr && entry->version == version && entry->when == "2026-03-05 09:07:02\r\n",
          "an appended site reads back by its name");
    Check(entry->states ==
              std::map<JournalChannel, JournalState>{{JournalChannel::Site, JournalState::Uncertain},
                                                     {JournalChannel::Ftp, JournalState::Uncertain}},
          "a site cut off inside a channel reads as uncertain");

    // The next run posts it.
    second.SetState(site, JournalChannel::Ftp, JournalState::Posted, postrix::JournalWrite::Written);
    second.SetState(site, JournalChannel::Site, JournalState::Posted, postrix::JournalWrite::Written);
    RunJournal done(file);
    Check(done.SiteState(site, version) == JournalState::Posted, "a posted site reads as posted");
    for (const auto& name : sites) {
        if (name != site) {
            Check(SameEntry(first.Find(name), done.Find(name)), "appending leaves the other sites alone");
        }
    }
    return 0;
}
