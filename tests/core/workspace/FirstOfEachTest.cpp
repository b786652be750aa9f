// Each value once in its first order, and the work it takes: counted through a value type that counts
// its own comparisons and hashes, so a search that grows with the square of the list fails here without
// any clock.
#include "core/workspace/FirstOfEach.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace postrix {
namespace {

struct Counted {
    std::string text;
    static inline std::size_t work = 0;

    friend bool operator==(const Counted& a, const Counted& b) {
        ++work;
        return a.text == b.text;
    }
};

struct CountedHash {
    std::size_t operator()(const Counted& value) const {
        ++Counted::work;
        return std::hash<std::string>{}(value.text);
    }
};

std::vector<std::string> Texts(const std::vector<Counted>& values) {
    std::vector<std::string> texts;
    for (const Counted& value : values) {
        texts.push_back(value.text);
    }
    return texts;
}

TEST(FirstOfEach, KeepsEachValueOnceInTheOrderItFirstAppears) {
    struct Case {
        std::vector<std::string> values, first;
    };
    for (auto const& c : std::vector<Case>{{{}, {}},
                                           {{"b", "a", "b", "c", "a"}, {"b", "a", "c"}},
                                           {{"Site", "site", "Site"}, {"Site", "site"}},
                                           {{"", "x", ""}, {"", "x"}}}) {
        EXPECT_EQ(FirstOfEach(c.values), c.first);
    }
}

TEST(FirstOfEach, WorkGrowsWithTheListNotWithItsSquare) {
    // Every site of a large library, each named twice (a site with two problems).
    constexpr std::size_t kSites = 20000;
    std::vector<Counted> values;
    for (std::size_t repeat = 0; repeat < 2; ++repeat) {
        for (std::size_t i = 0; i < kSites; ++i) {
            values.push_back({"Download Site " + std::to_string(i)});
        }
    }
    Counted::work = 0;
    std::vector<Counted> const first = FirstOfEach<Counted, CountedHash>(values);
    std::size_t const work = Counted::work;
    ASSERT_EQ(first.size(), kSites);
    EXPECT_EQ(Texts(first).back(), "Download Site 19999");
    // A hash each and a comparison for each repeat, with room for collisions; a search through the sites
    // kept so far would make some 200 million comparisons.
    EXPECT_LE(work, 4 * values.size())
        << work << " hashes and comparisons for " << values.size() << " values";
}

} // namespace
} // namespace postrix
