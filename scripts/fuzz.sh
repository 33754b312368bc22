#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS]    (default 60 per target)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
seconds="${1:-60}"
if ! command -v clang++ >/dev/null; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get install -y -qq clang libclang-rt-dev
fi
CXX=clang++ cmake -S "$here" -B "$build" -DVELTRANA_FUZZ=ON -DVELTRANA_TESTS=OFF -DVELTRANA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_protocol fuzz_emulator
for target in protocol emulator; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds}s"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
done
