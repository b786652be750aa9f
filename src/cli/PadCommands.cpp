// postrix-cli import-pad and export-pad: an application and its company read from a PAD file into the
// catalogue, or written out as one, exactly as the window's File menu does it.
#include "CommandHelpers.h"
#include "Commands.h"

#include "core/catalogue/PadCatalogue.h"
#include "core/catalogue/RecordFiles.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace postrix {
namespace {

// Import turns a PAD file into a plan measured against the stored applications and companies,
// applies it unless a dry run or an unconfirmed update holds it back, and then reports the plan.
// Export goes the other way: it loads one stored application's records, checks them against the
// chosen PAD version and writes the text to a file or to the command's output. Both stop early
// when the folder holds no workspace. Results go to out and complaints to err, so redirected
// output holds only the result.
std::string_view NoteName(PadNote note) {
    switch (note) {
    case PadNote::Imported:
        return "imported";
    case PadNote::Mapped:
        return "mapped";
    case PadNote::TooLong:
        return "tooLong";
    case PadNote::NoPlace:
        // With no default case a compiler can warn when a new PadNote is left out, while the
        // return after the switch still gives such a value a name.
        break;
    }
    return "noPlace";
}

// The plan does not record whether it was applied, so the caller passes that in; written is false
// after a dry run and after a refusal alike.
Json PlanJson(const PadImportPlan& plan, bool written) {
    PadRecords const& records = plan.import.records;
    Json fields = Json::array();
    for (const PadImportLine& line : plan.import.summary) {
        Json field = {{"note", NoteName(line.note)},
                      {"padField", line.padField},
                      {"recordField", line.recordField},
                      {"value", line.value},
                      {"result", line.result}};
        // The limit key exists only on tooLong entries, so a reader of the JSON must test for it
        // first.
        if (line.note == PadNote::TooLong) {
            field["limit"] = line.limit;
        }
        fields.push_back(std::move(field));
    }
    return {{"app", records.appName},
            {"company", records.companyName},
            {"version", plan.version},
            {"appExists", plan.appExists},
            {"companyExists", plan.companyExists},
            {"written", written},
            {"repairs", plan.repairs},
            {"fields", std::move(fields)},
            {"unknownSections", plan.unknownSections}};
}

void PrintPlan(std::ostream& out, const PadImportPlan& plan) {
    PadRecords const& records = plan.import.records;
    out << "Application: " << records.appName << (plan.appExists ? " (updated)" : " (new)") << '\n';
    // A PAD that names no company gets no Company line here, while the JSON layout keeps the key
    // with an empty string.
    if (!records.companyName.empty()) {
        out << "Company: " << records.companyName << (plan.companyExists ? " (updated)" : " (new)") << '\n';
    }
    out << "PAD version: " << (plan.version.empty() ? "not given" : plan.version) << '\n';
    for (const std::string& line : DescribePadImport(plan)) {
        out << line << '\n';
    }
}

// The workspace's folders, or a failure message when the folder holds no workspace.
std::optional<TGWide> OpenWorkspace(Invocation& invocation) {
    TGWide gwide(std::filesystem::absolute(invocation.workspace()));
    std::error_code ec;
    // The overload taking ec does not throw, so a path that cannot be examined is reported like a
    // folder without a workspace.
    if (!std::filesystem::is_directory(gwide.DataDir(), ec)) {
        invocation.err() << "No workspace in " << gwide.RootDir().string() << '\n';
        return std::nullopt;
    }
    return gwide;
}

} // namespace

int ImportPadCommand(Invocation& invocation) {
    // "-" is standard input, so a PAD file can come from a pipe (curl ... | postrix-cli import-pad -).
    std::filesystem::path const file = invocation.args().front();
    std::optional<std::string> bytes;
    if (file == "-") {
        bytes.emplace(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            bytes.reset();
        }
    } else {
        bytes = ReadFileBytes(file);
    }
    if (!bytes) {
        invocation.err() << "Unable to read " << (file == "-" ? "standard input" : file.string()) << '\n';
        return kExitFailure;
    }
    auto gwide = OpenWorkspace(invocation);
    if (!gwide) {
        return kExitFailure;
    }
    std::vector<std::string> apps;
    gwide->LoadAppList(apps);
    std::vector<std::string> companies = LoadCompanyList(*gwide);

    std::string const app_name = invocation.option("--app").value_or("");
    PadPlanResult result = PlanPadImport(*gwide, *bytes, app_name, apps, companies);
    if (!result.plan) {
        invocation.err() << file.string() << ": " << result.error << '\n';
        return kExitFailure;
    }
    PadImportPlan const& plan = *result.plan;
    bool const dry_run = invocation.flag("--dry-run");
    bool const refused = !dry_run && plan.updatesExisting() && !invocation.flag("--yes");
    bool written = false;
    if (!dry_run && !refused) {
        try {
            ApplyPadImport(*gwide, plan, apps, companies);
            written = true;
        } catch (const WriteError& error) {
            invocation.err() << error.what() << '\n';
            return kExitFailure;
        }
    }

    if (invocation.json()) {
        PrintJson(invocation.out(), PlanJson(plan, written));
    } else {
        PrintPlan(invocation.out(), plan);
    }
    if (refused) {
        invocation.err() << "Nothing imported: the application or its company exists already; --yes updates "
                            "them.\n";
        return kExitFailure;
    }
    return kExitOk;
}

int ExportPadCommand(Invocation& invocation) {
    std::string const version = invocation.option("--version").value_or(std::string(kPadVersion311));
    if (version != kPadVersion311 && version != kPadVersion40) {
        throw UsageError("--version takes 3.11 or 4.0");
    }
    auto const output = invocation.option("-o");
    auto gwide = OpenWorkspace(invocation);
    if (!gwide) {
        return kExitFailure;
    }
    std::vector<std::string> apps;
    gwide->LoadAppList(apps);
    std::string const name = FindListed(apps, *invocation.option("--app"), "application");
    auto const records = StoredPadRecords(*gwide, name);
    if (!records) {
        invocation.err() << "No application " << name << '\n';
        return kExitFailure;
    }

    std::vector<PadViolation> const violations = CheckPad(*records, version);
    for (const PadViolation& violation : violations) {
        invocation.err() << DescribePadViolation(violation) << '\n';
    }
    if (!violations.empty() && !invocation.flag("--force")) {
        invocation.err() << violations.size() << (violations.size() == 1 ? " field breaks" : " fields break")
                         << " the PAD rules; nothing written (--force writes it anyway).\n";
        return kExitUsage;
    }

    std::string const pad = RecordsToPad(*records, version);
    if (!output || *output == "-") {
        invocation.out() << pad;
        return kExitOk;
    }
    try {
        WriteFileAtomically(*output, pad);
    } catch (const WriteError& error) {
        invocation.err() << error.what() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace postrix
