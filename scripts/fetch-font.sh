#!/usr/bin/env bash
# Takes the Work Sans Regular typeface from its npm package into .cache/fonts.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/.cache/fonts/WorkSans-Regular.ttf"
[ -s "$dest" ] && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @expo-google-fonts/work-sans@0.4.2 >/dev/null && tar xzf expo-google-fonts-work-sans-0.4.2.tgz)
mkdir -p "$(dirname "$dest")"
cp "$work/package/400Regular/WorkSans_400Regular.ttf" "$dest"
