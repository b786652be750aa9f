// Opens addresses and files with the desktop's chosen program.
#pragma once

#include "core/ports/Shell.h"

namespace postrix::gui {

class DesktopShell : public Shell {
public:
    bool OpenUrl(std::string_view url) override;
};

} // namespace postrix::gui
