// Invariant checks for the fuzz targets: a broken invariant aborts, which libFuzzer and the replay driver
// both report as a failure together with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace postrix::fuzz {

inline void Check(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

} // namespace postrix::fuzz
