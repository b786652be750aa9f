#include "core/workspace/FileNames.h"

namespace postrix {

bool IsValidRecordName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxRecordNameBytes) {
        return false;
    }
    for (char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
        // control-character test.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace postrix
