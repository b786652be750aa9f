#include "core/catalogue/EditRules.h"

#include <gtest/gtest.h>

#include <string>

namespace postrix {
namespace {

TEST(EditRules, FiltersTakeTypedAndPastedTextAlike) {
    struct Case {
        KeyFilter filter;
        std::string typed, kept;
        bool beeps;
    };
    for (auto const& c : {
             // A dropped character can beep or go silently: the size filter turns "1a2" into "12"
             // with a beep, while the price filter removes "$" without one.
             Case{KeyFilter::bytesize32KeyPress, "1a2", "12", true},
             Case{KeyFilter::bytesize32KeyPress, "2048", "2048", false},
             Case{KeyFilter::monthKeyPress, "0\t9", "09", true},
             Case{KeyFilter::monthKeyPress, "\xC3\xA9", "", true},
             Case{KeyFilter::priceKeyPress, "$19.95", "19.95", false},
             Case{KeyFilter::NoDollarKeyPress, "Costs $5 \xE2\x82\xAC", "Costs 5 \xE2\x82\xAC", false},
             Case{KeyFilter::NoSpaceKeyPress, "http://a b.example/ c", "http://ab.example/c", false},
             Case{KeyFilter::NoKeyPress, "Shareware", "", false},
             Case{KeyFilter::None, "any $ thing", "any $ thing", false},
         }) {
        bool beeped = false;
        EXPECT_EQ(FilterText(c.filter, c.typed, &beeped), c.kept) << c.typed;
        EXPECT_EQ(beeped, c.beeps) << c.typed;
    }
    // Backspace reaches the digit fields; it is how a digit is taken back.
    EXPECT_EQ(FilterKey(KeyFilter::monthKeyPress, 8), KeyVerdict::Accept);
    EXPECT_EQ(FilterKey(KeyFilter::monthKeyPress, 'x'), KeyVerdict::DiscardWithBeep);
    EXPECT_EQ(FilterKey(KeyFilter::priceKeyPress, '$'), KeyVerdict::Discard);
}

TEST(EditRules, LongDateWritesTheReleaseDateOut) {
    struct Case {
        const char *day, *month, *year, *shown;
    };
    for (auto const& c : {
             // Years "80" and up get 19 in front and "79" gets 20, while a lone "5" becomes 205.
             // An empty or three-digit year is left out, though the dash after the month stays.
             // Months 0 and 13 are dropped together with their dash.
             Case{"15", "1", "98", "15-Jan-1998"},
             Case{"", "12", "05", "Dec-2005"},
             Case{"1", "5", "5", "1-May-205"},
             Case{"", "13", "99", "1999"},
             Case{"", "0", "79", "2079"},
             Case{"", "", "80", "1980"},
             Case{"07", "09", "", "07-Sep-"},
             Case{"", "", "", ""},
             Case{"", "02", "100", "Feb-"},
         }) {
        EXPECT_EQ(LongDate(c.day, c.month, c.year), c.shown) << c.day << "/" << c.month << "/" << c.year;
    }
}

TEST(EditRules, EightCharacterNameRefusesFiveCharactersAndLowersTheRest) {
    struct Case {
        const char* typed;
        // No value means the name is refused; an empty name is accepted and stays empty.
        std::optional<std::string> kept;
    };
    for (auto const& c : {Case{"MyApp1", "myapp1"}, Case{"My App", std::nullopt},
                          Case{"my.app", std::nullopt}, Case{"a/b", std::nullopt}, Case{"a(b", std::nullopt},
                          Case{"a)b", std::nullopt}, Case{"Zip-T_01", "zip-t_01"}, Case{"", ""}}) {
        EXPECT_EQ(Char8NameExit(c.typed), c.kept) << c.typed;
    }
}

} // namespace
} // namespace postrix
