#!/usr/bin/env bash
# Builds the libraries that the self-contained libretro core links statically: FFmpeg (only the
# demuxers, decoders and parsers of the formats the README lists, swscale and swresample; LGPL
# parts only; no network, devices, filters or programs) and FreeType, from Debian's own sources.
#
#   bash scripts/deps.sh linux|windows [BUILD_DIR]
#
# installs BUILD_DIR/deps/TARGET/{include,lib,lib/pkgconfig} (BUILD_DIR defaults to build), for
# use with PKG_CONFIG_LIBDIR=BUILD_DIR/deps/TARGET/lib/pkgconfig. "windows" cross-builds for
# Windows x64 with Debian's mingw-w64 (the -posix compilers). The sources are fetched once with
# `apt-get source` through an apt configuration of our own in BUILD_DIR/deps/apt, whose entries
# are this machine's own entries turned into deb-src; the machine's configuration is untouched.
# A target whose libraries were built from the same sources and settings is not built again.
# JOBS sets the parallel jobs (default: the number of processors).
set -euo pipefail

usage() { echo "usage: $0 linux|windows [BUILD_DIR]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
target=$1
case $target in linux|windows) ;; *) usage ;; esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${2:-$here/../build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
prefix=$deps/$target
jobs=${JOBS:-$(nproc)}
say() { echo "deps: $*"; }

# What the core opens and decodes: the containers and codecs that the README lists. Keep this
# list and the README's together.
demuxers=(mov matroska avi asf mpegps mpegts mpegvideo m4v h264 hevc ogg flv smacker bink
          mp3 aac ac3 wav flac image2 image_png_pipe image_jpeg_pipe)
decoders=(h264 hevc mpeg4 mpeg1video mpeg2video msmpeg4v1 msmpeg4v2 msmpeg4v3 h263 wmv1 wmv2 wmv3 vc1
          vp8 vp9 theora mjpeg cinepak smacker bink
          aac aac_latm mp1 mp1float mp2 mp2float mp3 mp3float ac3 eac3 vorbis opus flac wmav1 wmav2
          pcm_s16le pcm_s16be pcm_u8 pcm_s24le pcm_f32le adpcm_ima_wav adpcm_ms smackaud
          binkaudio_rdft binkaudio_dct)
parsers=(h264 hevc mpeg4video mpegvideo h263 vc1 vp8 vp9 mjpeg aac aac_latm mpegaudio ac3 vorbis
         opus flac)
join() { local IFS=,; echo "$*"; }

ffmpeg_flags=(--enable-static --disable-shared --disable-programs --disable-doc --disable-debug
  --disable-autodetect --disable-network --disable-everything --disable-avdevice --disable-avfilter
  --disable-postproc --enable-swscale --enable-swresample
  --enable-demuxer="$(join "${demuxers[@]}")" --enable-decoder="$(join "${decoders[@]}")"
  --enable-parser="$(join "${parsers[@]}")")
freetype_flags=(-DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
if [ "$target" = linux ]; then
  # Linked into a shared object, so position-independent.
  ffmpeg_flags+=(--enable-pic --enable-pthreads)
  freetype_flags+=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)
else
  cross=x86_64-w64-mingw32
  for tool in "$cross-gcc-posix" "$cross-g++-posix" "$cross-ar"; do
    command -v "$tool" >/dev/null || { echo "deps: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
  done
  # Windows' own threads, so that the core needs no threading DLL of the toolchain.
  ffmpeg_flags+=(--target-os=mingw32 --arch=x86_64 --cross-prefix="$cross-" --cc="$cross-gcc-posix"
                 --cxx="$cross-g++-posix" --enable-w32threads)
  freetype_flags+=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$cross-gcc-posix"
                   -DCMAKE_RC_COMPILER="$cross-windres" -DCMAKE_FIND_ROOT_PATH=/usr/$cross
                   -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY)
fi

# The machine's own archive entries, as source entries, in an apt configuration of our own.
apt_dir=$deps/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=true"
          -o "APT::Sandbox::User=$(id -un)")
apt_setup() {
  [ -f "$apt_dir/lists/.updated" ] && return
  say "source entries from the machine's own into $apt_dir"
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
  fi
  for list in /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$list" > "$apt_dir/sources.list.d/$(basename "$list")"
  done
  for parts in /etc/apt/sources.list.d/*.sources; do
    [ -f "$parts" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$parts" > "$apt_dir/sources.list.d/$(basename "$parts")"
  done
  say "apt-get update (source indexes only, in $apt_dir)"
  apt-get "${apt_opts[@]}" update -qq
  touch "$apt_dir/lists/.updated"
}

# fetch PACKAGE: unpacks Debian's source of PACKAGE (with Debian's patches) once into deps/src;
# sets `fetched` to its folder.
fetch() {
  local package=$1 src=$deps/src/$1
  if [ ! -f "$src/.folder" ]; then
    apt_setup
    say "apt-get source $package"
    rm -rf "$src"
    mkdir -p "$src"
    (cd "$src" && apt-get "${apt_opts[@]}" source -qq "$package")
    local folder
    folder=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    [ -n "$folder" ] || { echo "deps: apt-get source $package unpacked nothing" >&2; exit 1; }
    basename "$folder" > "$src/.folder"
  fi
  fetched=$src/$(cat "$src/.folder")
}

fetch ffmpeg
ffmpeg_src=$fetched
fetch freetype
freetype_src=$fetched

# What the packages say of the libraries inside: their sources and how they were configured.
write_built_from() {
  {
    echo "Built by Tarvo's scripts/deps.sh from Debian's source packages (apt-get source):"
    for src in "$ffmpeg_src" "$freetype_src"; do
      echo "  $(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' "$src/debian/changelog")"
    done
    echo "FFmpeg, configured with:"
    printf '  %s\n' "${ffmpeg_flags[@]}" | sed "s|$build/||g"
    echo "FreeType, configured with (CMake):"
    printf '  %s\n' "${freetype_flags[@]}"
  } > "$prefix/built-from.txt"
}

# The libraries are current when they were built from these sources with these settings.
key=$(printf '%s\n' "$ffmpeg_src" "$freetype_src" "${ffmpeg_flags[@]}" "${freetype_flags[@]}" | sha256sum | cut -c1-16)
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$key" ]; then
  write_built_from
  say "$target libraries are current in $prefix"
  exit 0
fi

work=$deps/work/$target
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/ffmpeg"
start=$SECONDS

say "FreeType ($(basename "$freetype_src")) for $target"
cmake -S "$freetype_src" -B "$work/freetype" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "${freetype_flags[@]}" >"$work/freetype.log"
cmake --build "$work/freetype" -j "$jobs" >>"$work/freetype.log"
cmake --install "$work/freetype" >>"$work/freetype.log"
say "FreeType built in $((SECONDS - start)) s"

ffmpeg_start=$SECONDS
say "FFmpeg ($(basename "$ffmpeg_src")) for $target: configure"
(cd "$work/ffmpeg" && "$ffmpeg_src/configure" --prefix="$prefix" "${ffmpeg_flags[@]}") >"$work/ffmpeg.log" 2>&1 ||
  { tail -n 30 "$work/ffmpeg.log"; tail -n 30 "$work/ffmpeg/ffbuild/config.log" 2>/dev/null; exit 1; }
say "FFmpeg for $target: make -j $jobs"
make -C "$work/ffmpeg" -j "$jobs" >>"$work/ffmpeg.log" 2>&1 || { tail -n 40 "$work/ffmpeg.log"; exit 1; }
make -C "$work/ffmpeg" install >>"$work/ffmpeg.log" 2>&1 || { tail -n 40 "$work/ffmpeg.log"; exit 1; }
say "FFmpeg built in $((SECONDS - ffmpeg_start)) s"

write_built_from
rm -rf "$work"
echo "$key" > "$prefix/.built"
say "$target libraries in $prefix ($((SECONDS - start)) s; PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig)"
