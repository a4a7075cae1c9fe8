#!/usr/bin/env bash
# The core in Debian's RetroArch, on a virtual display of its own, without run-ahead and with
# run-ahead of one frame (single instance): RetroArch's processor time and wall time for the same
# number of frames of the demo's attract movie, unthrottled (no vsync, no audio), and the ratio.
#   bash bench/retroarch_runahead.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-600}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
bash "$root/demo/generate.sh" "$work/game" >/dev/null 2>&1

run() {  # name, extra configuration lines
  local name=$1 extra=$2
  mkdir -p "$work/$name"
  printf '%s\n' 'audio_driver = "null"' 'audio_enable = "false"' 'video_driver = "gl"' 'video_vsync = "false"' \
    'menu_driver = "rgui"' 'pause_nonactive = "false"' 'config_save_on_exit = "false"' \
    'history_list_enable = "false"' 'savestate_auto_load = "false"' "libretro_info_path = \"$build/core\"" "libretro_directory = \"$build/core\"" "$extra" >"$work/$name/retroarch.cfg"
  local start end
  start=$(date +%s.%N)
  HOME="$work/$name" XDG_CONFIG_HOME="$work/$name" /usr/bin/time -f "%U %S" -o "$work/$name/cpu" \
    bash "$root/tests/support/own-display.sh" dbus-run-session -- retroarch -v -c "$work/$name/retroarch.cfg" \
    -L "$build/core/tarvo_libretro.so" "$work/game/demo.trv" --max-frames="$frames" >"$work/$name/log" 2>&1
  end=$(date +%s.%N)
  read -r user sys <"$work/$name/cpu"
  awk -v n="$name" -v u="$user" -v s="$sys" -v a="$start" -v b="$end" -v f="$frames" 'BEGIN {
    printf "%-22s %6.2f s processor time (%.2f ms a frame), %6.2f s wall, %6.1f frames a second\n",
           n, u + s, (u + s) * 1000 / f, b - a, f / (b - a) }'
  echo "$user $sys" >"$work/$name.cpu"
}

echo "$frames frames of the demo's attract movie in RetroArch $(retroarch --version 2>&1 | grep -o '[0-9]\+\.[0-9]\+\.[0-9]\+' | head -1)"
run "no run-ahead" 'run_ahead_enabled = "false"'
run "run-ahead 1" $'run_ahead_enabled = "true"\nrun_ahead_frames = "1"\nrun_ahead_secondary_instance = "false"'
awk '{ t[NR] = $1 + $2 } END { printf "run-ahead 1 costs %.2f times the processor time of none\n", t[2] / t[1] }' \
  "$work/no run-ahead.cpu" "$work/run-ahead 1.cpu"
