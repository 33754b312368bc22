#!/usr/bin/env bash
# Set-up, build, run and test in one place.
#   scripts/dev.sh run    install what is needed, build, start Veltrana on the emulated device
#   scripts/dev.sh test   install what is needed, build, run every test
#   scripts/dev.sh build  install and build only
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANA_BUILD_DIR:-$here/build}"

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev librtmidi-dev libjack-jackd2-dev jackd2
          libgtest-dev libgmock-dev libbenchmark-dev)

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    # jackd2 asks whether to enable realtime scheduling: answer for it.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

do_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" -j"$(nproc)"
}

case "${1:-}" in
    run)
        install_packages
        do_build -DVELTRANA_TESTS=OFF -DVELTRANA_BENCH=OFF
        shift
        if [ -x "$build/src/app/veltrana" ]; then
            VELTRANA_MIDI_API="${VELTRANA_MIDI_API:-emulated}" exec "$build/src/app/veltrana" "$@"
        else
            exec "$build/src/emulator/veltrana-emulator" "$@"
        fi
        ;;
    test)
        install_packages
        do_build -DVELTRANA_TESTS=ON -DVELTRANA_BENCH=ON
        cd "$build"
        ctest --output-on-failure -j"$(nproc)" --timeout 600
        ;;
    build)
        install_packages
        do_build
        ;;
    *)
        echo "usage: scripts/dev.sh run|test|build" >&2
        exit 2
        ;;
esac
