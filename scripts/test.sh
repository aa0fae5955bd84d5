#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the signal-processing and tube-model tests
# with SIMD off, the concurrency tests under ThreadSanitizer, the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the whole suite in the release build.
# TORVO_SANITIZERS=0 runs the release suite alone. The other builds go beside the release build
# ($TORVO_BUILD_DIR-scalar, -tsan, -asan).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORVO_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

bash "$here/scripts/setup.sh"

run_suite() {
    local dir="$1"; shift
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@")
}

# The release build also makes the resource files, the JUCE library and the compiled test
# sources that the other builds reuse.
TORVO_BUILD_DIR="$build" bash "$here/scripts/build.sh"

if [ "${TORVO_SANITIZERS:-1}" != "0" ]; then
    reused=(-DTORVO_BUILD_APPS=OFF -DTORVO_BUILD_BENCH=OFF -DTORVO_BUILD_TOOLS=OFF
            -DTORVO_PREBUILT_RESOURCES="$build/resources" -DTORVO_PREBUILT_RESOURCE_TABLES="$build")

    # The plain C++ forms of the vector code: the engine's signal processing, the tube model,
    # the pedals and the reverb, and their tests, built with SIMD off.
    TORVO_BUILD_DIR="$build-scalar" TORVO_BUILD_TARGETS="torvo_dsp_tests torvo_tube_tests torvo_pedals_tests" \
        bash "$here/scripts/build.sh" "${reused[@]}" -DTORVO_SIMD=OFF -DTORVO_PREBUILT_JUCE="$build"
    "$build-scalar/tests/dsp/torvo_dsp_tests"
    "$build-scalar/tests/tube/torvo_tube_tests"
    "$build-scalar/tests/pedals/torvo_pedals_tests"

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

    # ThreadSanitizer, JUCE instrumented too: the programs of the tests labelled "concurrency".
    TORVO_BUILD_DIR="$build-tsan" TORVO_BUILD_TARGETS="torvo_graph_concurrency_tests torvo_defs_tests torvo_kelpin_tests" \
        bash "$here/scripts/build.sh" "${reused[@]}" -DTORVO_SANITIZE=thread
    "$build-tsan/tests/graph/torvo_graph_concurrency_tests"
    "$here/tests/editor/run-with-display.sh" "$build-tsan/tests/defs/torvo_defs_tests"
    "$build-tsan/tests/kelpin/torvo_kelpin_tests"

    # AddressSanitizer and UndefinedBehaviorSanitizer on our code: the whole suite, its programs
    # linking the release build's compiled test sources and JUCE library.
    TORVO_BUILD_DIR="$build-asan" bash "$here/scripts/build.sh" "${reused[@]}" \
        -DTORVO_SANITIZE=address,undefined -DTORVO_SANITIZE_JUCE=OFF -DTORVO_PREBUILT_JUCE="$build" \
        -DTORVO_PREBUILT_TEST_OBJECTS="$build"
    # The long sound-level renders (every preset at every rate, the loudness tables) run in the
    # release suite only: under the sanitizers they repeat the paths the other tests take, at
    # many times the cost.
    run_suite "$build-asan" -E '^(Kelpin\.)?(SampleRateChain|SampleRateLevel|AmpRate|Voicing|EveryModel/ModelVoicing|EveryPlayingAndPeak/HotDiLevels)\.'

fi

run_suite "$build"
