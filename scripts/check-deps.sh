#!/usr/bin/env bash
# Shows that the folders of src/ depend one way: each folder may include its own headers and
# those of the folders below it, never one above or beside it.
#   system  <  game  <  platform (the contract)  <  runtime  <  player, screens  <  app  <  tools, retro
# The backends (platform/qt, platform/sim, platform/retro) implement the contract and see only
# it and game/; only app/main.cpp picks the real backend, only the tools use the simulated one.
# platform/av, the safe opening and probing of video files with FFmpeg, sits beside the
# contract: the libretro backend, the desktop backend (keyframes) and the tools share it.
set -euo pipefail
cd "$(dirname "$0")/../src"

allowed() {
  case "$1" in
    system) echo "system" ;;
    game) echo "game system" ;;
    platform) echo "platform game system" ;;
    platform/qt) echo "platform/qt platform/av platform game system" ;;
    platform/sim) echo "platform/sim platform game system" ;;
    platform/av) echo "platform/av platform game system" ;;
    platform/retro) echo "platform/retro platform/av platform game system" ;;
    runtime) echo "runtime platform game system" ;;
    player) echo "player runtime platform game system" ;;
    screens) echo "screens runtime platform game system" ;;
    app) echo "app player screens runtime platform game system" ;;
    retro) echo "retro app player screens runtime platform/retro platform/av platform game system" ;;
    tools/*) echo "tools/check tools/sim app player screens runtime platform platform/sim platform/av game system" ;;
    *) echo "" ;;
  esac
}

faults=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  permitted=$(allowed "$folder")
  if [ -z "$permitted" ]; then
    echo "$file: the folder $folder has no place in the layers" >&2
    faults=$((faults + 1))
    continue
  fi
  [ "$file" = app/main.cpp ] && permitted="$permitted platform/qt"
  while IFS= read -r included; do
    target=$(dirname "$included")
    case " $permitted " in
      *" $target "*) ;;
      *) echo "$file includes \"$included\": $folder may not depend on $target" >&2
         faults=$((faults + 1)) ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' -o -name '*.h.in' | sed 's|^\./||' | sort)

if [ "$faults" -ne 0 ]; then
  echo "check-deps: $faults include(s) against the direction of the layers" >&2
  exit 1
fi
echo "check-deps: the folders of src/ depend one way"
