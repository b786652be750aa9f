// Opening a web address or a local file with the program the desktop chooses for it.
#pragma once

#include "core/ports/Messages.h"
#include "core/ports/Prompts.h"

#include <string_view>

namespace postrix {

class Shell {
public:
    virtual ~Shell() = default;
    // False when nothing could open it.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// The shell every command that opens a page goes through: when the desktop cannot open the address it
// says so and shows the address, so the user can open it by hand instead of seeing nothing happen.
class TellingShell : public Shell {
public:
    TellingShell(Shell& desktop, Prompts& prompts) : desktop_(desktop), prompts_(prompts) {}

    bool OpenUrl(std::string_view url) override {
        if (desktop_.OpenUrl(url)) {
            return true;
        }
        prompts_.message(msg::CannotOpenBrowser(url));
        return false;
    }

private:
    Shell& desktop_;
    Prompts& prompts_;
};

} // namespace postrix
