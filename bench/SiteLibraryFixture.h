// What the benchmarks over a generated site library share: its size, its site names, an engine that is
// never asked anything, and the plain read of the library's files that a measured path is set against.
#pragma once

#include "BenchSupport.h"

#include "app/Prompts.h"
#include "sites/EngineBuilder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// How many sites a generated library holds.
constexpr int kLibrarySites = 2000;

// Loading, rebuilding and checking never ask anything.
class SilentPrompts : public postrix::Prompts {
public:
    postrix::Answer ask(std::string_view, postrix::Buttons) override { return postrix::Answer::Cancel; }
    void message(std::string_view) override {}
    void beep() override {}
    void showErrorForm(std::string_view, std::string_view, std::string_view) override {}
    std::optional<std::string> promptForName(std::string_view) override { return std::nullopt; }
};

// Names of mixed case and length, so that sorting them does the work it does on a real library.
inline std::string LibrarySiteName(int i) {
    static constexpr std::array<const char*, 7> kFirst = {"Archive", "bit", "Download", "eSoft",
                                                          "File",    "net", "Shareware"};
    static constexpr std::array<const char*, 5> kSecond = {"Express", "Depot", "Planet", "Harbor", "Review"};
    return std::string(kFirst[static_cast<std::size_t>(i) % kFirst.size()]) + " " +
           kSecond[static_cast<std::size_t>(i / 7) % kSecond.size()] + " " + std::to_string(i);
}

// The library's names in its list order.
inline void SortSiteNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return postrix::SiteNameLess(a, b); });
}

// The baseline: every file once, read whole, a pass per iteration repeated passes times.
inline void RegisterPlainRead(const std::vector<fs::path>& files, int passes) {
    Register(
        "PlainRead",
        [&files] {
            for (auto const& file : files) {
                benchmark::DoNotOptimize(ReadWhole(file));
            }
        },
        benchmark::kMillisecond)
        ->Repetitions(passes)
        ->ReportAggregatesOnly(true);
}

} // namespace bench
