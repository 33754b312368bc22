#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers (build-asan/) and runs each for a
# bounded time from its corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh [SECONDS]    (default 60 per target)
set -euo pipefail
exec "$(dirname "$0")/dev.sh" fuzz "${1:-60}"
