#!/usr/bin/env bash
# Makes the packages of the self-contained core in build/packages/, every file at the top of the
# archive:
#   tarvo_libretro-VERSION-linux-x86_64.zip  the core, its .info, the fonts, README, licences
#   tarvo-VERSION-windows-x64.zip            the same for Windows, with tarvo-check.exe and
#                                            tarvo-sim.exe
# It installs what it needs, as the set-up script does, and builds what goes in: the static
# libraries (scripts/deps.sh), the Linux core (build-static/) and the Windows files
# (scripts/windows-build.sh, build-windows/). JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh
bash scripts/deps.sh linux build
cmake -S . -B build-static -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WITH_QT=OFF -DTARVO_STATIC_CORE=ON >/dev/null
cmake --build build-static -j "$jobs" --target tarvo_libretro
JOBS=$jobs bash scripts/windows-build.sh tarvo_libretro tarvo-check tarvo-sim

version=$(sed -n 's/^project(tarvo VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
out=$root/build/packages
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

ffmpeg_src=build/deps/src/ffmpeg/$(cat build/deps/src/ffmpeg/.folder)
freetype_src=build/deps/src/freetype/$(cat build/deps/src/freetype/.folder)

# licences DIR DEPS: what every package holds beside its programs: the fonts and the licences,
# with the sources that the libraries inside were built from (scripts/deps.sh's record in DEPS).
licences() {
  local dir=$1
  cp build-static/core/Liberation*.ttf "$dir"/
  if [ -f LICENSE ]; then cp LICENSE "$dir/LICENSE.txt"; else cp /usr/share/common-licenses/GPL-3 "$dir/LICENSE.txt"; fi
  cp "$ffmpeg_src/COPYING.LGPLv2.1" "$dir/LICENSE-FFmpeg.txt"
  cp "$freetype_src/docs/FTL.TXT" "$dir/LICENSE-FreeType.txt"
  cp /usr/share/doc/fonts-liberation/copyright "$dir/LICENSE-Liberation.txt"
  cp "$2/built-from.txt" "$dir/SOURCES.txt"
}

# readme FILE DIR: the package's README with its version and the oldest glibc the core runs on.
readme() {
  local glibc
  glibc=$(objdump -T build-static/core/tarvo_libretro.so | grep -o 'GLIBC_[0-9.]*' | sort -Vu | tail -n 1 | cut -c7-)
  sed -e "s/@VERSION@/$version/" -e "s/@GLIBC@/$glibc/" "$1" > "$2/README.txt"
}

# pack NAME DIR: the zip of DIR's files, at the top of the archive.
pack() {
  rm -f "$out/$1"
  (cd "$2" && zip -q -X "$out/$1" ./*)
  echo "core-packages: $out/$1"
  unzip -l "$out/$1" | sed 's/^/  /'
}

linux=$stage/linux
mkdir -p "$linux"
strip --strip-unneeded -o "$linux/tarvo_libretro.so" build-static/core/tarvo_libretro.so
cp build-static/core/tarvo_libretro.info "$linux/"
licences "$linux" build/deps/linux
readme dist/core/README-linux.txt "$linux"
pack "tarvo_libretro-$version-linux-x86_64.zip" "$linux"

windows=$stage/windows
mkdir -p "$windows"
for file in tarvo_libretro.dll tarvo-check.exe tarvo-sim.exe; do
  x86_64-w64-mingw32-strip --strip-unneeded -o "$windows/$file" "build-windows/$file"
done
cp build-windows/tarvo_libretro.info "$windows/"
licences "$windows" build-windows/deps/windows
readme dist/core/README-windows.txt "$windows"
pack "tarvo-$version-windows-x64.zip" "$windows"
