// Mass Change: one text replaced by a variable in every stored script of the library, planned and shown
// before anything is written, written with a backup of every script it changes, and undone from that backup.
#pragma once

#include "core/sites/EngineBuilder.h"
#include "core/workspace/TextHelpers.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// One script the change would rewrite, and how many times the text occurs in it.
struct MassChangeScript {
    std::string site;
    ScriptKind kind;
    std::filesystem::path file;
    int replacements = 0;
};

// What a Mass Change would do: the scripts it rewrites, in site-list order and the kinds' order within a
// site.
struct MassChangePlan {
    std::string from;
    std::string to;
    std::vector<MassChangeScript> scripts;

    // How many sites own a script of the plan.
    std::size_t SiteCount() const;
};

// Why the pair cannot be changed, or nothing when it can: From the same as To changes nothing. An empty From
// is not refused here; it simply finds nothing.
std::optional<std::string_view> MassChangeRefusal(std::string_view from, std::string_view to);

// The scripts of every listed site that hold `from`; empty when `from` is empty or the pair is refused. Reads
// the files, writes nothing. Throws ReadError.
MassChangePlan PlanMassChange(const TEngBuild& engine, const std::string& from, const std::string& to);

// Rewrites the plan's scripts, each read again and changed in one left-to-right pass (an inserted To is
// never searched again), after a copy of every one of them is kept in a new backup folder stamped `when`.
// Each script is replaced atomically; when one cannot be written, those already rewritten are put back and
// the backup is dropped, so the library is as it was. Returns how many scripts were changed (none, and no
// backup, when no script holds the text any more). Throws ReadError, WriteError.
int ApplyMassChange(const TEngBuild& engine, const MassChangePlan& plan, const LocalDateTime& when);

// The plan and its application in one step. Nothing when the pair is refused.
int MassChange(const TEngBuild& engine, const std::string& from, const std::string& to,
               const LocalDateTime& when);

// The backup folder of the last Mass Change that can still be undone, or nothing.
std::optional<std::filesystem::path> LastMassChangeBackup(const TGWide& gwide);

struct MassChangeUndo {
    enum class Outcome { Undone, NothingToUndo, ChangedSince };
    Outcome outcome = Outcome::NothingToUndo;
    std::filesystem::path changed_file; // with ChangedSince: the first script edited after the change
};

// Puts back every script of the last Mass Change and removes its backup. Refused, changing nothing, when
// any of those scripts no longer holds what the change wrote (edited, or removed, since). Throws WriteError
// when a script cannot be put back (the backup is kept for another try).
MassChangeUndo UndoLastMassChange(const TGWide& gwide);

// The text with every occurrence of `from` replaced by `to` in one left-to-right pass.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                       int* count = nullptr);

} // namespace postrix
