#!/usr/bin/env bash
# Prints, as Markdown tables of medians, how the full chain's cost grows (block size, rate,
# instances on one core, announced against running block size) for both editions, and both
# editions against the peer gx_amp as LV2s in one host. Every program runs pinned to one core;
# the repeats take turns (each round runs every program once, the editions in alternating order).
#
#   taskset -c 2-7 bash bench/run-tables.sh [--core N] [--repeats R] [--min-time S] [--peer-seconds S]
#                            [--filter REGEX] [--peer-cases 48000/256,48000/32] [--build DIR]
#
# A benchmark tool, not a test: about 10 minutes with the defaults (5 repeats).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORVO_BUILD_DIR:-$here/build}"
# The first core this shell may run on (under `taskset -c 2-7`: core 2).
core="$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)"
repeats=5
min_time=0.3
peer_seconds=5
filter=.
peer_cases=48000/256,48000/32

while [ $# -gt 0 ]; do
    case "$1" in
        --core) core="$2"; shift 2 ;;
        --repeats) repeats="$2"; shift 2 ;;
        --min-time) min_time="$2"; shift 2 ;;
        --peer-seconds) peer_seconds="$2"; shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --peer-cases) peer_cases="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

[[ "$core" =~ ^[0-9]+$ ]] || { echo "--core takes one core number" >&2; exit 2; }
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || { echo "--repeats takes a positive count" >&2; exit 2; }

growth="$build/bench/growth/torvo_bench_growth"
peer="$build/bench/peer/torvo_bench_peer"
for program in "${growth}_vintorq" "${growth}_kelpin"; do
    [ -x "$program" ] || { echo "$program is missing: build first (scripts/build.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The chains' state and settings files go to a temporary home.
export HOME="$work/home"
mkdir -p "$HOME"

started="$(date -u '+%Y-%m-%d %H:%M')"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"

for round in $(seq 1 "$repeats"); do
    editions=(vintorq kelpin)
    [ $((round % 2)) -eq 0 ] && editions=(kelpin vintorq)
    for edition in "${editions[@]}"; do
        taskset -c "$core" "${growth}_$edition" --benchmark_filter="$filter" \
            --benchmark_min_time="$min_time" --benchmark_format=json \
            --benchmark_out="$work/growth-$edition-$round.json" >/dev/null 2>&1
    done
    if [ -x "$peer" ]; then
        taskset -c "$core" "$here/tests/editor/run-with-display.sh" "$peer" --csv --repeats 1 \
            --seconds "$peer_seconds" --cases "$peer_cases" 2>/dev/null | grep -E '^(peer|preset),' \
            >"$work/peer-$round.csv" || true
    fi
    echo "round $round of $repeats done" >&2
done

commit="$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "Measured $started to $(date -u '+%H:%M') UTC at $commit, core $core, $repeats rounds" \
     "(medians), load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after."
echo
/usr/bin/env python3 "$here/bench/growth/print_tables.py" "$work"
