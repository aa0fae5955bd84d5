#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the release build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then the concurrency tests under
# ThreadSanitizer. TORVO_SANITIZERS=0 skips the two sanitizer runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORVO_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

bash "$here/scripts/setup.sh"

run_suite() {
    local dir="$1"; shift
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@")
}

TORVO_BUILD_DIR="$build" bash "$here/scripts/build.sh"
run_suite "$build"

if [ "${TORVO_SANITIZERS:-1}" != "0" ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

    TORVO_BUILD_DIR="$here/build-asan" bash "$here/scripts/build.sh" \
        -DTORVO_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTORVO_BUILD_APPS=OFF -DTORVO_BUILD_BENCH=OFF
    run_suite "$here/build-asan"

    TORVO_BUILD_DIR="$here/build-tsan" bash "$here/scripts/build.sh" \
        -DTORVO_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTORVO_BUILD_APPS=OFF -DTORVO_BUILD_BENCH=OFF
    run_suite "$here/build-tsan" -L concurrency
fi
