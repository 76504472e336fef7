#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds the project.
#
#   scripts/setup.sh [BUILD_DIR] [extra CMake arguments...]
#
# BUILD_DIR defaults to "build". Works as root on a fresh Debian 12 machine
# (as another user it uses sudo for the installation); when every package is
# there it installs nothing and does not touch apt.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-build}"
shift || true
case "$build_dir" in /*) ;; *) build_dir="$here/$build_dir" ;; esac

packages=(
  g++ cmake ninja-build pkg-config locales
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev
  libgtk-3-dev xvfb xauth shared-mime-info
  pybind11-dev python3-dev python3-numpy python3-pytest
)
# locales gives the comma-separator locale the formatting tests switch to.
# FreeType, fontconfig and the DejaVu fonts draw text on the canvas; libpng
# writes its pictures. GTK 3 backs the save dialog (an optional part of the
# library); xvfb and xauth let its test open the real dialog without a
# display. shared-mime-info gives the file-type associations their data.
# pybind11, the Python headers, NumPy and pytest build and test the Python
# module for Debian's own /usr/bin/python3.
# Extra packages for optional parts, asked for through the environment.
if [[ -n "${QMX_EXTRA_PACKAGES:-}" ]]; then
  read -r -a extra <<<"$QMX_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ "$(id -u)" != 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j "$jobs"
