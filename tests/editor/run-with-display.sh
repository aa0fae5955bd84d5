#!/usr/bin/env bash
# Runs a command against a private virtual X server, so editor tests need no running display
# and parallel runs never share a server.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# -displayfd lets the server pick a free display number and report it.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!

for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
    sleep 0.05
done

display="$(tr -d '[:space:]' < "$work/display")"
[ -n "$display" ] || { echo "Xvfb reported no display" >&2; exit 1; }

DISPLAY=":$display" "$@"
