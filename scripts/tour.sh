#!/usr/bin/env bash
# Sets up and builds the project, then runs the main job: `qmx tour`, which
# walks through every subsystem and writes its results into a folder, a
# page to read in a browser among them; its last line names that page.
#
#   scripts/tour.sh [FOLDER]      (default folder: qmx-tour)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only the library and the program: the tests are scripts/test.sh's job
# (which turns them on again in the same build folder), and building them
# here would make the first run wait for every test program.
"$here/scripts/setup.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_TOOLS=ON
exec "$here/build/tools/qmx/qmx" tour "${1:-qmx-tour}"
