#!/usr/bin/env bash
# Runs the built LV2 bundle the way Linux users do: in Debian's jalv against a JACK server of its
# own (dummy driver, private name, stopped at the end), then offline through lilv's lv2apply.
# Arguments: the bundle folder, the plug-in URI.
set -euo pipefail
bundle="$1"
uri="$2"

for tool in jackd jalv jack_lsp jack_connect jack_metro jack_rec lv2apply sox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
server=""
host=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $host $server; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2; done
    exit 1
}

# Nothing of the user's: a fresh home, only this bundle on the LV2 path, a server name of our own,
# and no client ever starts or reaches another server.
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH="$(dirname "$bundle")"
export JACK_DEFAULT_SERVER="torvo-test-$$-$RANDOM"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1

# Waits until a command succeeds, for at most about 30 s.
await() {
    for _ in $(seq 1 300); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
server=$!
await jack_lsp || fail "the JACK server did not start"

# jalv runs until its standard input closes.
mkfifo "$work/stdin"
jalv -x -n torvo-kelpin "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
host=$!
exec 3>"$work/stdin"

ports_ready() { [ "$(jack_lsp | grep -c '^torvo-kelpin:')" -ge 4 ]; }
await ports_ready || fail "jalv did not register the plug-in's ports"

mapfile -t inputs < <(jack_lsp -p | awk '/^torvo-kelpin:/{port=$0} /properties:.*input/{if (port) print port} /^[^ \t]/{if ($0 !~ /^torvo-kelpin:/) port=""}')
mapfile -t outputs < <(jack_lsp -p | awk '/^torvo-kelpin:/{port=$0} /properties:.*output/{if (port) print port} /^[^ \t]/{if ($0 !~ /^torvo-kelpin:/) port=""}')
[ "${#inputs[@]}" -eq 2 ] && [ "${#outputs[@]}" -eq 2 ] \
    || fail "expected two audio inputs and two outputs, found: ${inputs[*]} / ${outputs[*]}"

# A click track into the guitar input; the amp's output recorded in JACK's process thread.
jack_metro -n metro -b 160 -f 220 -D 30 >"$work/metro.log" 2>&1 &
metro=$!
await jack_connect metro:160_bpm "${inputs[0]}" || { kill "$metro"; fail "cannot connect the click"; }
jack_rec -f "$work/jack-out.wav" -d 2 "${outputs[0]}" "${outputs[1]}" >"$work/rec.log" 2>&1 \
    || { kill "$metro"; fail "jack_rec failed"; }
kill "$metro"; wait "$metro" 2>/dev/null || true

exec 3>&-
status=0
wait "$host" || status=$?
host=""
[ "$status" -eq 0 ] || fail "jalv exited with $status"

peak_of() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/{print $3}'; }
audible() { awk -v p="$1" 'BEGIN { exit !(p > 0.001 && p <= 4.0) }'; }

peak="$(peak_of "$work/jack-out.wav")"
audible "$peak" || fail "jalv's output peak $peak is silent or out of range"

kill "$server"; wait "$server" 2>/dev/null || true
server=""

# Offline: plucked strings at a hot guitar level through lv2apply.
sox -n -r 48000 -b 24 -c 1 "$work/pluck.wav" synth 0.6 pluck E2 : synth 0.6 pluck A2 : synth 0.6 pluck D3 \
    : synth 0.6 pluck G3 : synth 0.6 pluck B3 : synth 1.2 pluck E4 gain -n -6 channels 2
lv2apply -i "$work/pluck.wav" -o "$work/lv2apply-out.wav" "$uri" >"$work/lv2apply.log" 2>&1 \
    || fail "lv2apply failed"
peak="$(peak_of "$work/lv2apply-out.wav")"
audible "$peak" || fail "lv2apply's output peak $peak is silent or out of range"

echo "jalv and lv2apply ran $uri"
