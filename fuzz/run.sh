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
# target:corpus folder:dictionary
entries=(profile_file:profile:postrix.dict line_file:lines:postrix.dict expand:expand:expand.dict pad:pad:pad.dict
    site_selection:site_selection:outside.dict run_journal:run_journal:outside.dict
    report_folders:report_folders:outside.dict ftp_list:ftp_list:outside.dict http_head:http_head:outside.dict
    servers:servers:outside.dict zip_update:zip_update:zip.dict packaging:packaging:zip.dict bhs:bhs:outside.dict
    manifests:expand:expand.dict)
targets=()
for entry in "${entries[@]}"; do
    targets+=("fuzz_${entry%%:*}")
done
cmake --build "$build" -j4 --target "${targets[@]}"

failed=()
for entry in "${entries[@]}"; do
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
