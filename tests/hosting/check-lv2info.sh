#!/usr/bin/env bash
# What Debian's lv2info tells of the built LV2 bundle: the maker's homepage and mail address (the
# project's own, in an .invalid domain like the plug-in URI, not the bundle's files) and the one
# program under a name.
# Arguments: the bundle folder, the plug-in URI.
set -euo pipefail
bundle="$(cd "$1" && pwd)"
uri="$2"
command -v lv2info >/dev/null 2>&1 || { echo "lv2info is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
info="$(HOME="$home" LV2_PATH="$(dirname "$bundle")" lv2info "$uri")"

fail() { echo "FAILED: $*" >&2; printf '%s\n' "$info" | head -n 30 >&2; exit 1; }
field() { printf '%s\n' "$info" | awk -v name="$1" '{ line = $0; sub (/^[ \t]+/, "", line) }
                                                   index (line, name ":") == 1 { sub (/^[^:]*:[ \t]*/, "", line); print line; exit }'; }

homepage="$(field "Author Homepage")"
mail="$(field "Author Email")"
program="$(printf '%s\n' "$info" | awk '/^[ \t]*Presets:/ { getline; sub (/^[ \t]+/, ""); print; exit }')"

[[ "$homepage" =~ ^https://[a-z0-9.-]+\.invalid(/.*)?$ ]] || fail "author homepage: '$homepage'"
[[ "$mail" =~ ^mailto:[^@[:space:]]+@[a-z0-9.-]+\.invalid$ ]] || fail "author mail: '$mail'"
[ -n "$program" ] || fail "the program has no name"
echo "lv2info: homepage $homepage, mail $mail, program '$program'"
