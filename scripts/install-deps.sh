#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing zendrel need,
# and only those that are missing. Uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  cmake g++ make                      # toolchain
  qtbase5-dev qtbase5-dev-tools       # Qt 5 Core, Gui, Widgets, Test and their tools
  qttools5-dev qttools5-dev-tools     # Linguist tools: lrelease, lupdate, Qt5LinguistTools for CMake
  fonts-ipaexfont-gothic              # a Japanese font, so the Japanese interface shows characters
  xvfb xauth xdotool x11-utils        # a real X server for GUI checks
  libbenchmark-dev                    # Google Benchmark for the benchmarks
  libqt5svg5-dev                      # Qt SVG: plots saved as SVG, read back in tests
  qttranslations5-l10n                # Qt's own Japanese texts for its dialogs
  libtiff-dev libtiff-tools           # TIFF images in and out
  libhdf5-dev hdf5-tools              # HDF5 image stacks in and results out
  libfftw3-dev                        # FFTs for registering the frames of an image stack
  zlib1g-dev                          # a gzip-compressed stack inflated on all cores
  clang-format                        # the layout check of make test
  help2man                            # man pages from --help
  parallel                            # the README's recipe for a series over the cores
  imagemagick                         # screenshots of the window
)
# Packages that one make target needs besides these, given as arguments (`make fuzz`: clang).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
