#include "core/submit/RunJournal.h"

#include "core/workspace/AppendFile.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"

#include <array>
#include <system_error>
#include <utility>

namespace postrix {
namespace {

// The first line names the format, so a later layout can tell an old file from its own.
constexpr std::string_view kHeading = "POSTRIX RUN JOURNAL 1";
constexpr char kTab = '\t';

// These words are the file's format, used for both writing and reading. Renaming one makes
// existing files lose the states stored under the old word, and a line whose SITE state is lost is
// dropped whole.
constexpr std::array<std::pair<JournalState, std::string_view>, 4> kStateNames{{
    {JournalState::Pending, "pending"},
    {JournalState::Posted, "posted"},
    {JournalState::Failed, "failed"},
    {JournalState::Uncertain, "uncertain"},
}};
constexpr std::array<std::pair<JournalChannel, std::string_view>, 4> kChannelNames{{
    {JournalChannel::Site, "SITE"},
    {JournalChannel::Ftp, "FTP"},
    {JournalChannel::Http, "HTTP"},
    {JournalChannel::Mail, "EMAIL"},
}};

// Site names and versions come from files other people wrote: a tab or line break in them must stay data.
std::string Escaped(std::string_view text) {
    // The backslash is escaped as well, or a name holding a real backslash followed by t would
    // come back with a tab in it.
    std::string out;
    out.reserve(text.size());
    for (char const c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses Escaped. A backslash at the very end stays as it is, and one before an unlisted
// character is dropped while the character is kept, which is also how a doubled backslash becomes
// a single one.
std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

// Keeps empty fields, so positions stay fixed: a line with an empty version still has its time in
// the third field. Even an empty line gives one field. The views point into the line and are good
// only as long as it lives.
std::vector<std::string_view> SplitAtTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t const tab = line.find(kTab, start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

template <typename Enum, std::size_t N>
std::optional<Enum> Lookup(const std::array<std::pair<Enum, std::string_view>, N>& names,
                           std::string_view name) {
    for (auto const& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
std::string_view NameOf(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value) {
    for (auto const& [known, text] : names) {
        if (known == value) {
            return text;
        }
    }
    return {};
}

// A run that ended without closing an entry: a channel caught in flight may have reached its site, while
// a site between channels had nothing under way.
void SettleInterrupted(RunJournal::SiteEntry& entry) {
    // Channels are settled first because the site's own state depends on them. With SITE and HTTP
    // pending and FTP posted, HTTP and then SITE become uncertain; with SITE pending and FTP
    // posted alone, SITE becomes failed. A channel already stored as uncertain also puts a pending
    // site in doubt.
    bool in_doubt = false;
    for (auto& [channel, state] : entry.states) {
        if (channel != JournalChannel::Site && state == JournalState::Pending) {
            state = JournalState::Uncertain;
        }
        in_doubt = in_doubt || (channel != JournalChannel::Site && state == JournalState::Uncertain);
    }
    auto const site = entry.states.find(JournalChannel::Site);
    if (site != entry.states.end() && site->second == JournalState::Pending) {
        site->second = in_doubt ? JournalState::Uncertain : JournalState::Failed;
    }
}

} // namespace

std::string_view JournalStateName(JournalState state) {
    return NameOf(kStateNames, state);
}

std::optional<std::filesystem::path> RunJournalFile(const TGWide& gwide, std::string_view app_name) {
    if (!IsValidRecordName(app_name)) {
        return std::nullopt;
    }
    return gwide.DataDir() / (std::string(app_name) + "_JOURNAL.dat");
}

RunJournal::RunJournal(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

void RunJournal::Load() {
    // A journal that cannot be read protects nothing, but it must not stop a run either.
    std::string bytes = ReadFileBytes(file_).value_or(std::string());
    // A last line without its line end is an append the system never finished: the step it records was
    // never taken, since nothing is sent before its line is on disk.
    bytes.resize(bytes.find_last_of('\n') == std::string::npos ? 0 : bytes.find_last_of('\n') + 1);
    for (std::string const& line : SplitLines(DecodeFileText(bytes))) {
        std::vector<std::string_view> const fields = SplitAtTabs(line);
        if (fields.size() < 3 || line == kHeading) {
            continue;
        }
        SiteEntry entry{Unescaped(fields[1]), Unescaped(fields[2]), {}};
        for (std::size_t i = 3; i < fields.size(); ++i) {
            std::string_view const field = fields[i];
            std::size_t const equals = field.find('=');
            auto const channel = Lookup(kChannelNames, field.substr(0, equals));
            auto const state = equals == std::string_view::npos
                                   ? std::nullopt
                                   : Lookup(kStateNames, field.substr(equals + 1));
            if (channel && state) {
                entry.states[*channel] = *state;
            }
        }
        if (entry.states.contains(JournalChannel::Site)) {
            SettleInterrupted(entry);
            sites_.insert_or_assign(Unescaped(fields[0]), std::move(entry));
        }
    }
}

// Written as UTF-8 always, so a line appended later is read with the same code page as the rest.
void RunJournal::Compact() {
    WriteFileAtomically(file_, JoinLines(Lines()));
}

void RunJournal::Append(std::string_view site, JournalWrite write) const {
    auto const found = sites_.find(site);
    if (found != sites_.end() && write != JournalWrite::Later) {
        AppendToFile(file_, Line(found->first, found->second) + "\r\n",
                     write == JournalWrite::Now ? Flush::Wait : Flush::Skip);
    }
}

std::string RunJournal::Line(const std::string& site, const SiteEntry& entry) const {
    std::string line = Escaped(site) + kTab + Escaped(entry.version) + kTab + Escaped(entry.when);
    for (auto const& [channel, state] : entry.states) {
        line += kTab;
        line += NameOf(kChannelNames, channel);
        line += '=';
        line += JournalStateName(state);
    }
    return line;
}

std::vector<std::string> RunJournal::Lines() const {
    std::vector<std::string> lines{std::string(kHeading)};
    for (auto const& [site, entry] : sites_) {
        lines.push_back(Line(site, entry));
    }
    return lines;
}

// The pointer refers to the journal's own entry, so a later BeginSite or SetState for that site
// changes what it shows.
const RunJournal::SiteEntry* RunJournal::Find(std::string_view site) const {
    auto const found = sites_.find(site);
    return found == sites_.end() ? nullptr : &found->second;
}

std::optional<JournalState> RunJournal::SiteState(std::string_view site, std::string_view version) const {
    SiteEntry const* entry = Find(site);
    // An entry for another version counts as no entry: after 1.0 was posted, asking about 1.1
    // gives nothing.
    if (entry == nullptr || entry->version != version) {
        return std::nullopt;
    }
    auto const state = entry->states.find(JournalChannel::Site);
    return state == entry->states.end() ? std::nullopt : std::optional(state->second);
}

std::vector<std::string> RunJournal::SitesIn(JournalState state, std::string_view version) const {
    std::vector<std::string> sites;
    for (auto const& [site, entry] : sites_) {
        // An empty answer never equals a state, so sites recorded for another version drop out
        // here.
        if (SiteState(site, version) == state) {
            sites.push_back(site);
        }
    }
    return sites;
}

void RunJournal::BeginSite(std::string_view site, std::string_view version, std::string_view when,
                           JournalWrite write) {
    sites_.insert_or_assign(
        std::string(site),
        SiteEntry{std::string(version), std::string(when), {{JournalChannel::Site, JournalState::Pending}}});
    Append(site, write);
}

void RunJournal::SetState(std::string_view site, JournalChannel channel, JournalState state,
                          JournalWrite write) {
    auto const found = sites_.find(site);
    if (found == sites_.end()) {
        return;
    }
    found->second.states[channel] = state;
    Append(site, write);
}

} // namespace postrix
