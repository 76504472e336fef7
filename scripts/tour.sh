#!/usr/bin/env bash
# Sets up and builds the project, then runs the main job: `qmx tour`, which
# walks through every subsystem and writes its results into a folder.
#
#   scripts/tour.sh [FOLDER]      (default folder: qmx-tour)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$here/build/tools/qmx/qmx" tour "${1:-qmx-tour}"
