// A clock for tests: always the moment it is set to, written in fixed formats so that expected texts do not
// depend on the locale.
#pragma once

#include "core/ports/Clock.h"

#include <cstdio>
#include <string>

namespace postrix::test {

class FixedClock : public Clock {
public:
    LocalDateTime now{2026, 3, 5, 9, 7, 2, 5};

    LocalDateTime Now() const override { return now; }
    std::string ShortDateText(const LocalDateTime& when) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", when.day, when.month, when.year);
        return text;
    }
    std::string LongTimeText(const LocalDateTime& when) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.hour, when.minute, when.second);
        return text;
    }
};

} // namespace postrix::test
