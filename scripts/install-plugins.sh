#!/usr/bin/env bash
# Builds the plug-ins of "Torvo - Kelpin" when needed and copies the VST3 and LV2 bundles to where
# Linux hosts look for them: ~/.vst3 and ~/.lv2 (TORVO_VST3_DIR and TORVO_LV2_DIR change them).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORVO_BUILD_DIR:-$here/build}"
vst3_dir="${TORVO_VST3_DIR:-$HOME/.vst3}"
lv2_dir="${TORVO_LV2_DIR:-$HOME/.lv2}"

TORVO_BUILD_DIR="$build" TORVO_BUILD_TARGETS="TorvoKelpin_VST3 TorvoKelpin_LV2" bash "$here/scripts/build.sh"

artefacts="$build/apps/plugin/TorvoKelpin_artefacts/Release"
install_bundle() {
    local bundle="$1" destination="$2"
    [ -d "$bundle" ] || { echo "Not built: $bundle" >&2; exit 1; }
    mkdir -p "$destination"
    # Copy beside the old bundle first, so a failed copy leaves the installed one intact.
    local name staging
    name="$(basename "$bundle")"
    staging="$(mktemp -d "$destination/.$name.XXXXXX")"
    cp -R "$bundle" "$staging/"
    rm -rf "${destination:?}/$name"
    mv "$staging/$name" "$destination/$name"
    rmdir "$staging"
    echo "Installed $destination/$name"
}

install_bundle "$artefacts/VST3/TorvoKelpin.vst3" "$vst3_dir"
install_bundle "$artefacts/LV2/TorvoKelpin.lv2" "$lv2_dir"
