#!/usr/bin/env bash
# check-no-hosting.sh binary...: fails when a binary holds JUCE's plug-in hosting (its VST3 or
# LV2 format) or the LV2 host libraries (lilv, serd, sord, sratom), or has no symbols to tell.
set -euo pipefail

status=0
for binary in "$@"; do
    if ! symbols="$(nm -C -j "$binary")"; then
        echo "FAIL $binary: cannot read its symbols"
        status=1
        continue
    fi

    # A binary without our processor's symbols has lost its symbol table: nothing to tell from it.
    if ! grep -q 'TorvoAudioProcessor::' <<<"$symbols"; then
        echo "FAIL $binary: no symbol table"
        status=1
        continue
    fi

    found="$(grep -E 'juce::(VST3|LV2)PluginFormat|^(lilv|serd|sord|sratom)_[a-z_]+' <<<"$symbols" || true)"
    if [ -n "$found" ]; then
        echo "FAIL $binary holds plug-in hosting ($(wc -l <<<"$found") symbols), e.g.:"
        head -n 5 <<<"$found"
        status=1
    else
        echo "ok   $binary"
    fi
done
exit "$status"
