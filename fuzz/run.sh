#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang in fuzz/build and runs each one for a bounded time over a copy
# of the seed corpus (inputs it finds stay in fuzz/build/corpus for the next run).
#
# Usage: fuzz/run.sh [SECONDS-PER-TARGET] [LIBFUZZER-OPTION...]
#   fuzz/run.sh                 60 s each
#   fuzz/run.sh 300 -jobs=2     longer, two jobs
# Failing inputs land in fuzz/build/artifacts/<target>/; replay one with
#   fuzz/build/fuzz_<target> <file>
set -euo pipefail

seconds="${1:-60}"
shift $(($# > 0 ? 1 : 0))
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"

if [[ ! -x /usr/bin/clang++ ]]; then
    echo "run.sh: the fuzzers need Clang (/usr/bin/clang++), which is not installed" >&2
    exit 1
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_profile_file fuzz_line_file fuzz_expand fuzz_pad

failed=()
# target:corpus folder:dictionary
for entry in profile_file:profile:postrix.dict line_file:lines:postrix.dict expand:expand:expand.dict \
    pad:pad:pad.dict; do
    IFS=: read -r name corpus dict <<<"$entry"
    seeds="$here/corpus/$corpus"
    work="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    for seed in "$seeds"/*; do
        [[ -e "$work/$(basename "$seed")" ]] || cp "$seed" "$work/"
    done
    echo "== fuzz_$name for ${seconds} s"
    if ! "$build/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
        -dict="$here/$dict" -print_final_stats=1 "$@" "$work"; then
        failed+=("$name")
    fi
done

if ((${#failed[@]} > 0)); then
    echo "run.sh: failures in: ${failed[*]} (inputs in $build/artifacts/)" >&2
    exit 1
fi
echo "run.sh: no failures"
