// The time source, injected so that stamps in reports and scripts are testable to the millisecond.
#pragma once

#include "core/workspace/TextHelpers.h"

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
    // The date and the time of day as the user's regional settings write them (short date, long time).
    virtual std::string ShortDateText(const LocalDateTime& when) const;
    virtual std::string LongTimeText(const LocalDateTime& when) const;
    // The day a ShortDateText spells, read back: nothing for a text that is not a real day written exactly
    // as ShortDateText writes it.
    std::optional<LocalDateTime> ReadShortDate(std::string_view text) const;
};

// The machine's local time.
class SystemClock : public Clock {
public:
    LocalDateTime Now() const override;
};

} // namespace postrix
