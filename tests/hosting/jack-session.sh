# Sourced by the jalv scripts: a private folder, home and JACK server (dummy driver, private name)
# for one run, all stopped and removed at exit. Needs $bundle; a script keeps the processes it
# starts in $metro, $host and $server, and empties them once it has waited for them.
work="$(mktemp -d)"
server=""
host=""
metro=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $metro $host $server; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 80 "$log"; } >&2; done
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

start_jack() {
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    server=$!
    await jack_lsp || fail "the JACK server did not start"
}

stop_jack() {
    kill "$server"; wait "$server" 2>/dev/null || true
    server=""
}
