#!/usr/bin/env bash
# bench/run-tables.sh at its smallest settings (seconds): every program runs and each table gets
# its figures. Usage: check-tables.sh <build folder>
set -euo pipefail
out="$(bash "$(dirname "${BASH_SOURCE[0]}")/../run-tables.sh" --build "$1" --repeats 1 --min-time 0.01 \
    --peer-seconds 1 --peer-cases 48000/32 --filter 'blockSize/2$|sampleRate/44100$|instances/2$|announced/1024/32$' 2>&1)"

rows=('^\| 2 \| [0-9.]+ \| [0-9.]+ \| [0-9.]+x \| [0-9.]+ \| [0-9.]+ \| [0-9.]+x \|$'
      '^\| 44100 \| [0-9.]+ \| [0-9.]+ \| [0-9.]+x \|'
      '^\| 2 \| [0-9.]+ \| [0-9.]+x \| [0-9.]+x \| [0-9.]+ \| [0-9.]+x \| [0-9.]+x \|$'
      '^\| 1024 \| 32 \| [0-9.]+ \| [0-9.]+x \|'
      '^\| first \(Vintor Q\) \| amp, tone bands, cabinet \(fx on\) \| [0-9.]+x \|'
      '^\| second \(Kelpin\) \| every pedal and effect on \| [0-9.]+x \|')
for row in "${rows[@]}"; do
    grep -Eq "$row" <<<"$out" || { printf 'no row matches %s in:\n%s\n' "$row" "$out"; exit 1; }
done
