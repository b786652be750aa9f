// One application's site rows rebuilt over a large library, as selecting the application does (a row per
// site from its settings file, the stored choices merged, the file written back). The whole rebuild, and
// apart from it the build of the rows and the write of the choices file, each against its plain baseline:
// the rows against reading the same files' bytes once each, the write against a plain crash-safe write of
// the same bytes.
#include "SiteLibraryFixture.h"

#include "core/app/Session.h"
#include "core/ports/SecretStore.h"
#include "core/submit/SiteSelection.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSites = bench::kLibrarySites;
constexpr std::string_view kApp = "Bench Tool";

class NoSecrets : public postrix::SecretStore {
public:
    std::optional<std::string> Read(std::string_view) override { return std::nullopt; }
    void Write(std::string_view, std::string_view) override {}
};

// The rows came out as the files say, so the timings are of a real rebuild.
bool RebuildsAsWritten(const postrix::Session& session, const bench::GeneratedLibrary& library) {
    auto const& rows = session.selection.rows();
    if (rows.size() != library.names.size()) {
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Site != library.names[i]) {
            return false;
        }
    }
    // The first row's line was stored; the tenth was not.
    return !rows[0].LastPost && rows[0].Submit == postrix::Submission::New &&
           rows[1].LastPost == postrix::PostDate{"03/14/2001"} &&
           rows[1].Submit == postrix::Submission::Update && !rows[9].LastPost &&
           session.selection.counts().total > 0 &&
           bench::ReadWhole(library.files.back()).size() > 30 * rows.size();
}

// What the rebuild does before it writes: the rows from the library, the stored choices merged.
std::vector<postrix::SiteSelection> BuildRows(const postrix::TEngBuild& engine, const fs::path& choices) {
    auto rows = postrix::BuildSiteRows(engine);
    postrix::MergeSiteSelectionFile(rows, choices);
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    postrix::SilentPrompts prompts;
    NoSecrets secrets;
    postrix::Session session(postrix::Session::Options{sandbox.path(), sandbox.path() / "user", std::nullopt},
                             prompts, secrets);
    session.gwide().CreateDirectories();
    bench::GeneratedLibrary const library = bench::WriteGeneratedLibrary(session.gwide(), kSites, kApp);
    fs::path const choices = library.files.back();
    session.engine.LoadSiteLists();
    session.catalogue.LoadAppRecord(std::string(kApp));
    session.catalogue.editableApp().platforms = "Windows 95";
    session.catalogue.editableApp().status = "Freeware";
    session.LoadSiteSelection();
    if (!RebuildsAsWritten(session, library) ||
        BuildRows(session.engine, choices).size() != session.selection.rows().size()) {
        std::fprintf(stderr, "the generated library and choices do not rebuild as expected\n");
        return 1;
    }
    // The bytes the rebuild writes, for the plain write to write.
    std::string const written = bench::ReadWhole(choices);
    fs::path const plain_file = sandbox.path() / "plain_SITES.dat";

    constexpr int kPasses = 7;
    auto repeated = [](benchmark::internal::Benchmark* b) {
        b->Repetitions(kPasses)->ReportAggregatesOnly(true);
    };
    repeated(bench::Register(
        "SiteSelection", [&] { session.LoadSiteSelection(); }, benchmark::kMillisecond));
    repeated(bench::Register(
        "BuildRows", [&] { benchmark::DoNotOptimize(BuildRows(session.engine, choices)); },
        benchmark::kMillisecond));
    bench::RegisterPlainRead(library.files, kPasses);
    // The rows are those of the file, so every write leaves the same bytes behind.
    repeated(bench::Register(
        "WriteSelection", [&] { postrix::WriteSiteSelectionFile(choices, session.selection.rows()); },
        benchmark::kMillisecond));
    repeated(bench::Register(
        "PlainCrashSafeWrite", [&] { bench::WriteCrashSafe(plain_file, written); }, benchmark::kMillisecond));

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.PrintRatio("site selection / raw read", "SiteSelection", "RawRead");
    reporter.PrintRatio("site selection / plain read", "SiteSelection", "PlainRead");
    reporter.PrintRatio("build rows / raw read", "BuildRows", "RawRead");
    reporter.PrintRatio("build rows / plain read", "BuildRows", "PlainRead");
    reporter.PrintRatio("write choices / plain crash-safe write", "WriteSelection", "PlainCrashSafeWrite");
    reporter.PrintTime("build rows", "BuildRows");
    reporter.PrintTime("write choices", "WriteSelection");
    std::cout.flush();
    return 0;
}
