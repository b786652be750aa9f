#include "core/workspace/NameCompare.h"

#include <algorithm>

namespace postrix {
namespace {
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool SameNameNoCase(std::string_view a, std::string_view b) {
    // The size test goes first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool LessNoCase(std::string_view a, std::string_view b) {
    auto const [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) == Lower(y); });
    // No difference within the shorter length: the shorter name sorts first, and at equal length
    // raw bytes decide, so "Mail" precedes "mail".
    if (ia == a.end() || ib == b.end()) {
        return a.size() < b.size() || (a.size() == b.size() && a < b);
    }
    return static_cast<unsigned char>(Lower(*ia)) < static_cast<unsigned char>(Lower(*ib));
}

} // namespace postrix
