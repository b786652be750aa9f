// The time source, injected so that stamps in reports and scripts are testable to the millisecond.
#pragma once

#include "workspace/TextHelpers.h"

namespace postrix {

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The machine's local time.
class SystemClock : public Clock {
public:
    LocalDateTime Now() const override;
};

} // namespace postrix
