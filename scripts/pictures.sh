#!/usr/bin/env bash
# Pictures of every window as users see it, for a look by eye (not part of the tests): each
# window on the in-process emulated device, in stereo link and in dual mono.
#   scripts/pictures.sh [FOLDER]      default: <build>/pictures
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANA_BUILD_DIR:-$here/build}"
folder="${1:-$build/pictures}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target veltrana_pictures
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/tests/pictures/veltrana_pictures" "$folder"
