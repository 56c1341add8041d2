#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run Quillon.
# Idempotent: packages already present are skipped by apt-get.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev libqt5svg5-dev qttools5-dev qttools5-dev-tools
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5sql5-sqlite qttranslations5-l10n
  libqt5charts5-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # textures of users' models: TIFF, and TGA with and without the version-2 footer or run-length coding
  qt5-image-formats-plugins kimageformat-plugins
  # DDS textures, which no Qt reader takes, are turned into PNG by ImageMagick's convert when packing
  imagemagick
  # libraries named by the system
  libsqlite3-dev sqlite3 libjsoncpp-dev zlib1g-dev libqrencode-dev libmuparser-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libminizip-dev libassimp-dev
  libqt-advanced-docking-system-dev
  libespeak-ng-dev espeak-ng-data espeak-ng
  # solid kernel and polygon clipping of the drawing writer
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libtbb-dev libpolyclipping-dev
  # external programs
  ffmpeg p7zip-full zip sox
  # closed-mesh volumes of the node-model packer, checked in its tests
  admesh
  # OpenGL under a virtual display
  xvfb xauth libgl1-mesa-dri libglu1-mesa-dev mesa-utils
  # fonts
  fonts-noto-cjk fonts-dejavu-core
  # the counters' digits of the model viewer page ("led.ttf" beside the program)
  fonts-dseg
  # pinyin readings (source of the pinyin table and its test reference)
  rime-data-pinyin-simp
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zbar-tools curl jq
  # writes plan files in the XML project format for the schedule import tests
  tj3
  # independent readers of the written drawings
  python3-ezdxf python3-matplotlib librecad poppler-utils
  # independent readers of the written workbooks, XML files and chart pictures
  gnumeric libxml2-utils imagemagick
  # printing through CUPS
  libcups2
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
