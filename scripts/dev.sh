#!/usr/bin/env bash
# Set-up, build, run and test in one place.
#   scripts/dev.sh run           install what is needed, build, start Veltrana on the emulated device
#   scripts/dev.sh test          install what is needed; build and run every test; build again with
#                                clang under AddressSanitizer and UndefinedBehaviorSanitizer
#                                (build-asan/), run every test there, then run every fuzz target
#                                for a bounded time from its corpus. A failed step does not stop
#                                the steps that do not need it. Ends with the tests passed and
#                                failed over both builds; any failed test, sanitizer report, fuzz
#                                finding or failed step fails the command.
#   scripts/dev.sh fuzz [SECONDS]  build the fuzz targets and run each for SECONDS (default 60)
#   scripts/dev.sh build         install and build only
# Environment: VELTRANA_JOBS (parallel jobs, default: the number of cores), VELTRANA_FUZZ_SECONDS
# (per target in `test`, default 60), VELTRANA_BUILD_DIR, VELTRANA_ASAN_BUILD_DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${VELTRANA_BUILD_DIR:-$here/build}"
asan_build="${VELTRANA_ASAN_BUILD_DIR:-$here/build-asan}"
jobs="${VELTRANA_JOBS:-$(nproc)}"

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev librtmidi-dev libjack-jackd2-dev jackd2
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev)

# Any sanitizer report ends the process with a failure (the build also stops UBSan from
# recovering); leaks count too. Qt itself is not instrumented and raises no false alarms here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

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

# What `test` sums up at its end.
tests_passed=0 tests_failed=0 fuzz_passed=0 fuzz_failed=0 fuzz_ran=0
failed_steps=()

# Runs a step and prints how long it took. A failed step is noted for the summary and its
# status returned: the caller goes on with what does not need it.
timed() {
    local what=$1 start=$SECONDS code=0
    shift
    "$@" || code=$?
    echo "== $what: $((SECONDS - start)) s"
    [ "$code" -eq 0 ] || failed_steps+=("$what")
    return "$code"
}

# The last lines of `test`, whatever ended it: the failed steps, the fuzz targets, and last the
# tests of both builds. Exits with failure when anything failed.
summarise() {
    local code=$?
    if [ ${#failed_steps[@]} -gt 0 ]; then
        code=1
        local list
        list=$(printf ', %s' "${failed_steps[@]}")
        echo "failed: ${list:2}"
    elif [ "$code" -ne 0 ]; then
        echo "stopped with exit code $code"
    fi
    [ "$fuzz_ran" -eq 0 ] || echo "fuzz targets: $fuzz_passed passed, $fuzz_failed failed"
    echo "$tests_passed passed, $tests_failed failed"
    exit "$code"
}

do_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$build" -j"$jobs"
}

# clang with the sanitizers and the fuzzer's coverage hooks on every library, the tests and the
# fuzz targets; -O1 and line tables keep the build short and the reports readable.
configure_asan() {
    cmake -S "$here" -B "$asan_build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
        -DVELTRANA_TESTS=ON -DVELTRANA_BENCH=OFF -DVELTRANA_FUZZ=ON >/dev/null
}

build_asan() {
    configure_asan && cmake --build "$asan_build" -j"$jobs"
}

# Runs the tests of build folder $1 and adds them to the totals, from ctest's closing line
# ("97% tests passed, 3 tests failed out of 100").
run_tests() {
    local code=0 line
    (cd "$1" && ctest --output-on-failure -j"$jobs" --timeout 600) | tee "$1/ctest.log" || code=$?
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1/ctest.log" | tail -n 1)
    if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        tests_failed=$((tests_failed + BASH_REMATCH[1]))
        tests_passed=$((tests_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    fi
    return "$code"
}

fuzz_targets() {
    cat "$asan_build/fuzz/targets.txt"
}

# One fuzz target for $2 seconds from its committed corpus; what it finds goes to its work
# folder (the committed corpus stays as it is). Leaves "<executions> <exit code>" in .result.
fuzz_one() {
    local target=$1 seconds=$2
    local work="$asan_build/fuzz-work/$target"
    mkdir -p "$work/corpus"
    local code=0
    "$asan_build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "$here/fuzz/corpus/$target" >"$work/log" 2>&1 || code=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
    echo "${runs:-0} $code" >"$work/result"
}

# Runs every fuzz target, $jobs at a time, then prints each one's executions; fails when any
# of them found something.
run_fuzz() {
    local seconds=$1 failed=0 target
    for target in $(fuzz_targets); do
        fuzz_one "$target" "$seconds" &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
    wait
    for target in $(fuzz_targets); do
        local work="$asan_build/fuzz-work/$target" runs code
        read -r runs code <"$work/result"
        fuzz_ran=1
        if [ "$code" -eq 0 ]; then
            fuzz_passed=$((fuzz_passed + 1))
            echo "fuzz_$target: $runs executions in ${seconds} s, no finding"
        else
            failed=1
            fuzz_failed=$((fuzz_failed + 1))
            echo "fuzz_$target: FAILED (exit code $code) after $runs executions; log $work/log:"
            grep -E "ERROR|SUMMARY|does not hold|runtime error|Test unit written" "$work/log" | head -n 20
        fi
    done
    return $failed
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
        trap summarise EXIT
        install_packages
        if timed "build" do_build -DVELTRANA_TESTS=ON -DVELTRANA_BENCH=ON; then
            timed "tests" run_tests "$build" || true
        fi
        if timed "sanitizer build (clang, ASan + UBSan)" build_asan; then
            timed "sanitizer tests" run_tests "$asan_build" || true
            timed "fuzzing" run_fuzz "${VELTRANA_FUZZ_SECONDS:-60}" || true
        fi
        ;;
    fuzz)
        install_packages
        configure_asan
        # shellcheck disable=SC2046
        cmake --build "$asan_build" -j"$jobs" --target $(sed 's/^/fuzz_/' "$asan_build/fuzz/targets.txt")
        run_fuzz "${2:-60}"
        ;;
    build)
        install_packages
        do_build
        ;;
    *)
        echo "usage: scripts/dev.sh run|test|fuzz [SECONDS]|build" >&2
        exit 2
        ;;
esac
