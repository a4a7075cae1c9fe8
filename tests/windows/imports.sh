#!/usr/bin/env bash
# The Windows files need nothing but Windows' own DLLs (FFmpeg, FreeType, the C++ runtime and
# the threads linked in), and the core exports nothing but the libretro entry points.
#   imports.sh WINDOWS_BUILD
set -euo pipefail
build=$1
objdump=x86_64-w64-mingw32-objdump
# Windows' own libraries that the files may use.
allowed=" kernel32.dll advapi32.dll msvcrt.dll shell32.dll bcrypt.dll user32.dll ole32.dll gdi32.dll ws2_32.dll "
fails=0
for file in tarvo_libretro.dll tarvo-check.exe tarvo-sim.exe; do
  [ -f "$build/$file" ] || { echo "FAIL: $build/$file is missing" >&2; fails=$((fails + 1)); continue; }
  imports=$("$objdump" -p "$build/$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $imports; do
    case "$allowed" in
      *" $dll "*) ;;
      *) echo "FAIL: $file needs $dll, which Windows does not have" >&2; fails=$((fails + 1)) ;;
    esac
  done
  echo "$file: $(echo $imports)"
done
exports=$("$objdump" -p "$build/tarvo_libretro.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')
others=$(echo "$exports" | grep -v '^retro_' || true)
[ -z "$others" ] || { echo "FAIL: the core exports more than the libretro entry points: $others" >&2; fails=$((fails + 1)); }
echo "tarvo_libretro.dll exports $(echo "$exports" | grep -c '^retro_') libretro entry points and nothing else"
[ "$fails" = 0 ]
