#!/usr/bin/env bash
# Installs what is needed, builds, and starts "Torvo - Vintor Q" (needs a display).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORVO_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
exec "$build/apps/standalone/TorvoVintorQ_artefacts/Release/Standalone/Torvo - Vintor Q" "$@"
