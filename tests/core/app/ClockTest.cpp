// The machine's clock and the texts written for a moment (each Last Post date, the journal's and the
// reports' stamps): the real ones, not the fixed clock the other tests use.
#include "core/ports/Clock.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace postrix {
namespace {

// Writes a few moments in the locale of the environment and exits 0 when each reads as the C locale writes
// it and its date reads back as its day, else names the wrong ones on stderr and exits 1.
[[noreturn]] void WriteMomentsAndExit() {
    struct Moment {
        LocalDateTime when;
        const char* date;
        const char* time;
    };
    const Moment moments[] = {
        {{2026, 12, 31, 23, 59, 58, 999}, "12/31/26", "23:59:58"},
        {{2001, 1, 2, 3, 4, 5, 0}, "01/02/01", "03:04:05"},
        {{1999, 7, 9, 12, 0, 9, 500}, "07/09/99", "12:00:09"},
        {{2030, 10, 28, 0, 30, 0, 1}, "10/28/30", "00:30:00"},
    };
    SystemClock const clock;
    bool all_right = true;
    for (auto const& m : moments) {
        std::string const date = clock.ShortDateText(m.when);
        std::string const time = clock.LongTimeText(m.when);
        if (date != m.date || time != m.time) {
            std::fprintf(stderr, "%s %s written as \"%s %s\"\n", m.date, m.time, date.c_str(), time.c_str());
            all_right = false;
        }
        // Read back, the written date is the same day again.
        auto const day = clock.ReadShortDate(date);
        if (!day || day->year != m.when.year || day->month != m.when.month || day->day != m.when.day) {
            std::fprintf(stderr, "\"%s\" read back as another day\n", date.c_str());
            all_right = false;
        }
    }
    std::exit(all_right ? 0 : 1);
}

TEST(Clock, DatesAndTimesAreWrittenInTheUsersLocale) {
    // The locale is read from the environment once a process, and another test may have read it already:
    // the texts are written by a fresh process of this test, started in the locale of each case.
    std::string const style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A locale this machine lacks gives the plain C formats too.
    for (const char* locale : {"C", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(locale);
        test::ScopedEnv const all("LC_ALL", locale);
        EXPECT_EXIT(WriteMomentsAndExit(), testing::ExitedWithCode(0), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// The zone is read again when the test ends, so that the tests after it see the machine's own.
struct ZoneReread {
    ~ZoneReread() { ::tzset(); }
};

TEST(Clock, NowIsTheMachinesTimeInTheLocalZoneToTheMillisecond) {
    ZoneReread const reread;
    // Five hours and 45 minutes east of UTC with no summer time: the hour and the minute both differ from
    // UTC's, and the test does not depend on the machine's zone.
    test::ScopedEnv const zone("TZ", "XYZ-05:45");
    ::tzset();
    using namespace std::chrono;
    auto const before = floor<milliseconds>(system_clock::now());
    LocalDateTime const now = SystemClock().Now();
    auto const after = system_clock::now();

    // The moment the fields name, read back in the same zone, lies between the two readings.
    std::tm fields{};
    fields.tm_year = now.year - 1900;
    fields.tm_mon = now.month - 1;
    fields.tm_mday = now.day;
    fields.tm_hour = now.hour;
    fields.tm_min = now.minute;
    fields.tm_sec = now.second;
    fields.tm_isdst = 0;
    auto const named = system_clock::from_time_t(std::mktime(&fields)) + milliseconds(now.millisecond);
    std::string const shown = TimestampText(now);
    EXPECT_GE(named, before) << shown;
    EXPECT_LE(named, after) << shown;
    EXPECT_GE(now.millisecond, 0) << shown;
    EXPECT_LT(now.millisecond, 1000) << shown;
    // Fields out of their ranges would also name some moment: each is where the C library puts it.
    std::time_t const second = system_clock::to_time_t(floor<seconds>(named));
    std::tm local{};
    ::localtime_r(&second, &local);
    EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour, now.minute, now.second}),
              (std::array{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec}))
        << shown;
}

} // namespace
} // namespace postrix
