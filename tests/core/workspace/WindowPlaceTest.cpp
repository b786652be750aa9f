// The place the main window first opens at, on screens of several sizes.
#include "core/workspace/WindowPlace.h"

#include <gtest/gtest.h>

#include <vector>

namespace postrix {
namespace {

TEST(FirstWindowPlace, TakesFourFifthsOfTheScreenCappedCentredAndNeverBelowTheMinimum) {
    struct Case {
        const char* what;
        ScreenArea area;
        int min_width, min_height;
        WindowPlace expected;
    };
    std::vector<Case> const cases{
        {"a laptop screen: four fifths each way", {0, 0, 1366, 728}, 620, 470, {137, 73, 1092, 582, false}},
        {"a full HD screen: capped", {0, 0, 1920, 1080}, 620, 470, {320, 110, 1280, 860, false}},
        {"a second screen right of the first",
         {1920, 30, 2560, 1410},
         620,
         470,
         {2560, 305, 1280, 860, false}},
        {"a small screen: the minimum wins over four fifths",
         {0, 0, 800, 600},
         700,
         500,
         {50, 50, 700, 500, false}},
        {"a screen smaller than the minimum: its top left corner",
         {10, 20, 640, 480},
         700,
         500,
         {10, 20, 700, 500, false}},
        {"the minimum one way only", {0, 0, 1600, 500}, 620, 470, {160, 15, 1280, 470, false}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(FirstWindowPlace(c.area, c.min_width, c.min_height), c.expected) << c.what;
    }
}

} // namespace
} // namespace postrix
