#include "core/scripts/MassChange.h"

#include "core/ports/Messages.h"
#include "core/sites/DataUpdate.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/FileNames.h"
#include "core/workspace/LineFile.h"

#include <set>

namespace postrix {
namespace {

namespace fs = std::filesystem;

// The names of the scripts a Mass Change rewrote; written last, so its presence marks a backup as complete.
constexpr const char* kChangedList = "masschange.lst";
// The scripts as they were before the change, and as the change wrote them.
constexpr const char* kBeforePart = "before";
constexpr const char* kAfterPart = "after";

std::string ReadWhole(const fs::path& file) {
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes) {
        throw ReadError(file);
    }
    return std::move(*bytes);
}

struct Rewrite {
    fs::path file;
    std::string before;  // the file's bytes before the change
    std::string changed; // its text after the change
};

// Puts the scripts already rewritten back as they were; a failure here leaves the rest to the user, since
// the write that failed first is the error worth reporting.
void PutBack(const std::vector<Rewrite>& rewrites, std::size_t written) {
    for (std::size_t i = 0; i < written; ++i) {
        try {
            WriteFileAtomically(rewrites[i].file, rewrites[i].before);
        } catch (const WriteError&) {
        }
    }
}

} // namespace

std::size_t MassChangePlan::SiteCount() const {
    std::set<std::string_view> sites;
    for (MassChangeScript const& script : scripts) {
        sites.insert(script.site);
    }
    return sites.size();
}

std::optional<std::string_view> MassChangeRefusal(std::string_view from, std::string_view to) {
    if (!from.empty() && from == to) {
        return msg::kMassChangeSameText;
    }
    return std::nullopt;
}

MassChangePlan PlanMassChange(const TEngBuild& engine, const std::string& from, const std::string& to) {
    MassChangePlan plan{from, to, {}};
    if (from.empty() || MassChangeRefusal(from, to)) {
        return plan;
    }
    for (auto const& name : engine.lists.SiteList) {
        for (std::size_t k = 0; k < kScriptKinds; ++k) {
            auto const kind = static_cast<ScriptKind>(k);
            auto const file = engine.ScriptFile(name, kind);
            std::error_code ec;
            if (!file || !fs::exists(*file, ec)) {
                continue;
            }
            int count = 0;
            ReplaceAll(JoinLines(LoadLineList(*file)), from, to, &count);
            if (count > 0) {
                plan.scripts.push_back({name, kind, *file, count});
            }
        }
    }
    return plan;
}

int ApplyMassChange(const TEngBuild& engine, const MassChangePlan& plan, const LocalDateTime& when) {
    if (plan.from.empty() || MassChangeRefusal(plan.from, plan.to)) {
        return 0;
    }
    std::vector<Rewrite> rewrites;
    for (MassChangeScript const& script : plan.scripts) {
        std::error_code ec;
        if (!fs::exists(script.file, ec)) {
            continue;
        }
        int count = 0;
        std::string changed = ReplaceAll(JoinLines(LoadLineList(script.file)), plan.from, plan.to, &count);
        if (count > 0) {
            rewrites.push_back({script.file, ReadWhole(script.file), std::move(changed)});
        }
    }
    if (rewrites.empty()) {
        return 0;
    }

    fs::path const folder = NewBackupFolder(engine.gwide(), when);
    std::size_t written = 0;
    try {
        std::error_code ec;
        fs::create_directories(folder / kBeforePart, ec);
        fs::create_directories(folder / kAfterPart, ec);
        // Every old script is safe in the backup before the first one is replaced.
        for (Rewrite const& rewrite : rewrites) {
            WriteFileAtomically(folder / kBeforePart / rewrite.file.filename(), rewrite.before);
        }
        std::vector<std::string> names;
        for (Rewrite const& rewrite : rewrites) {
            SaveLineList(rewrite.file, SplitLines(rewrite.changed));
            ++written;
            WriteFileAtomically(folder / kAfterPart / rewrite.file.filename(), ReadWhole(rewrite.file));
            names.push_back(rewrite.file.filename().string());
        }
        SaveLineList(folder / kChangedList, names);
    } catch (const std::exception&) {
        PutBack(rewrites, written);
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw;
    }
    return static_cast<int>(rewrites.size());
}

int MassChange(const TEngBuild& engine, const std::string& from, const std::string& to,
               const LocalDateTime& when) {
    return ApplyMassChange(engine, PlanMassChange(engine, from, to), when);
}

std::optional<fs::path> LastMassChangeBackup(const TGWide& gwide) {
    std::optional<fs::path> last;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(DataBackupsDir(gwide), ec)) {
        if (entry.is_directory(ec) && fs::is_regular_file(entry.path() / kChangedList, ec) &&
            (!last || entry.path().filename() > last->filename())) {
            last = entry.path();
        }
    }
    return last;
}

MassChangeUndo UndoLastMassChange(const TGWide& gwide) {
    std::optional<fs::path> const folder = LastMassChangeBackup(gwide);
    if (!folder) {
        return {};
    }
    std::vector<std::string> names;
    for (std::string const& name : LoadLineList(*folder / kChangedList)) {
        // Only a plain file name of the library folder is put back, whatever else the list was made to hold.
        if (IsValidRecordName(name)) {
            names.push_back(name);
        }
    }
    for (std::string const& name : names) {
        fs::path const script = gwide.SitesDir() / name;
        if (ReadFileBytes(script) != ReadFileBytes(*folder / kAfterPart / name)) {
            return {MassChangeUndo::Outcome::ChangedSince, script};
        }
    }
    for (std::string const& name : names) {
        WriteFileAtomically(gwide.SitesDir() / name, ReadWhole(*folder / kBeforePart / name));
    }
    std::error_code ec;
    fs::remove_all(*folder, ec);
    return {MassChangeUndo::Outcome::Undone, {}};
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, int* count) {
    std::string out;
    if (from.empty()) {
        return std::string(text);
    }
    std::size_t pos = 0;
    while (true) {
        auto const hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            break;
        }
        out += text.substr(pos, hit - pos);
        out += to;
        pos = hit + from.size();
        if (count) {
            ++*count;
        }
    }
    out += text.substr(pos);
    return out;
}

} // namespace postrix
