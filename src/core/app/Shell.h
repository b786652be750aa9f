// Opening a web address or a local file with the program the desktop chooses for it.
#pragma once

#include <string_view>

namespace postrix {

class Shell {
public:
    virtual ~Shell() = default;
    // False when nothing could open it; the desktop has said why.
    virtual bool OpenUrl(std::string_view url) = 0;
};

} // namespace postrix
