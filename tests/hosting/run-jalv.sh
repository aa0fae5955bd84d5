#!/usr/bin/env bash
# Runs the built LV2 bundle the way Linux users do: in Debian's jalv against a JACK server of its
# own (dummy driver, private name, stopped at the end), a click into its input, its output recorded.
# Arguments: the bundle folder, the plug-in URI.
set -euo pipefail
bundle="$(cd "$1" && pwd)"
uri="$2"

for tool in jackd jalv jack_lsp jack_connect jack_metro jack_rec sox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/jack-session.sh"

start_jack

# jalv runs until its standard input closes.
mkfifo "$work/stdin"
jalv -x -n torvo-kelpin "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
host=$!
exec 3>"$work/stdin"

ports_ready() { kill -0 "$host" 2>/dev/null && [ "$(jack_lsp | grep -c '^torvo-kelpin:')" -ge 4 ]; }
await ports_ready && kill -0 "$host" 2>/dev/null || fail "jalv did not register the plug-in's ports"

# Audio ports of the plug-in by direction: jack_lsp -p prints each port's properties under it.
audio_ports() {
    jack_lsp -p -t | awk -v dir="$1" '
        /^[^ \t]/ { port = ($0 ~ /^torvo-kelpin:/) ? $0 : ""; match_dir = 0; next }
        /properties:/ { match_dir = (index($0, dir ",") > 0); next }
        /audio/ { if (port != "" && match_dir) print port }'
}
mapfile -t inputs < <(audio_ports input)
mapfile -t outputs < <(audio_ports output)
[ "${#inputs[@]}" -eq 2 ] && [ "${#outputs[@]}" -eq 2 ] \
    || fail "expected two audio inputs and two outputs, found: ${inputs[*]} / ${outputs[*]}"

# A click track into the guitar input; the amp's output recorded in JACK's process thread.
jack_metro -n metro -b 160 -f 220 -A 0.25 -D 30 >"$work/metro.log" 2>&1 &
metro=$!
await jack_connect metro:160_bpm "${inputs[0]}" || fail "cannot connect the click"
jack_rec -f "$work/jack-out.wav" -d 2 "${outputs[0]}" "${outputs[1]}" >"$work/rec.log" 2>&1 || fail "jack_rec failed"
kill "$metro"; wait "$metro" 2>/dev/null || true
metro=""

exec 3>&-
status=0
wait "$host" || status=$?
host=""
[ "$status" -eq 0 ] || fail "jalv exited with $status"

peak_of() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/{print $3}'; }
audible() { awk -v p="$1" 'BEGIN { exit !(p > 0.001 && p <= 4.0) }'; }

peak="$(peak_of "$work/jack-out.wav")"
audible "$peak" || fail "jalv's output peak $peak is silent or out of range"

stop_jack

echo "jalv ran $uri: output peak $peak"
