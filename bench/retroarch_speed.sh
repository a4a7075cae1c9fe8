#!/usr/bin/env bash
# Debian's RetroArch with the core on the demo game, unthrottled (no vsync, no audio), under a
# virtual X display: how many frames a second it runs and what CPU it takes, plain, with
# run-ahead of 1 and 2 frames (single instance and secondary instance), with rewind on (a state
# every frame), and paced while the rewind key is held (sent with xdotool; RetroArch's log does
# not tell whether it rewound). Full speed is 60 frames a second; "unthrottled" shows how far
# above it each stays.
#
#   bench/retroarch_speed.sh BUILD_DIR [FRAMES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?the build folder}" && pwd)
frames=${2:-1200}
core="$build/core/tarvo_libretro.so"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/demo/generate.sh" "$work/game" >/dev/null 2>&1

# One run of RetroArch for $1 frames with the extra lines $2 of retroarch.cfg; writes the wall,
# user and system seconds of its process to $work/time.
once() {
  local frames=$1 extra=$2 rewind=${3:-}
  mkdir -p "$work/home"
  cat >"$work/home/retroarch.cfg" <<CFG
gamemode_enable = "false"
audio_driver = "null"
audio_enable = "false"
audio_sync = "false"
video_driver = "gl"
video_vsync = "false"
menu_driver = "rgui"
pause_nonactive = "false"
config_save_on_exit = "false"
history_list_enable = "false"
savestate_auto_load = "false"
input_rewind = "r"
video_scale = "1.0"
video_fullscreen = "false"
libretro_directory = "$build/core"
libretro_info_path = "$build/core"
$extra
CFG
  local script="$work/run.sh"
  cat >"$script" <<SH
set -e
cd "$work/home"
start=\$(date +%s.%N)
if [ -n "$rewind" ]; then
  # Plays about 600 frames to have something to rewind through, then holds the rewind key.
  ( sleep 12; for w in \$(xdotool search --sync --onlyvisible --class retroarch 2>/dev/null | head -1); do
      xdotool windowfocus --sync "\$w" keydown r; done ) &
fi
/usr/bin/time -f "%e %U %S" -o "$work/time" env HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
  retroarch -v -c "$work/home/retroarch.cfg" -L "$core" "$work/game/demo.trv" --max-frames=$frames \
  >"$work/log" 2>&1
SH
  bash "$here/tests/support/own-display.sh" dbus-run-session -- bash "$script" 2>/dev/null
}

# Prints fps and CPU from RetroArch's frame count, less its start and end (a run of one frame).
run() {
  local name=$1 extra=$2 rewind=${3:-}
  once 1 "$extra"
  read -r wall0 user0 sys0 <"$work/time"
  once "$frames" "$extra" "$rewind"
  read -r wall user sys <"$work/time"
  # What RetroArch said of run-ahead and rewind: that it is on, or why not.
  local said
  said=$(grep -iE 'run-ahead|runahead|rewind' "$work/log" | sed 's/^/      /' | sort -u | head -4 || true)
  awk -v n="$name" -v f="$frames" -v w="$wall" -v c="$user + $sys" -v w0="$wall0" -v u0="$user0" -v s0="$sys0" \
      -v u="$user" -v s="$sys" \
    'BEGIN { t = w - w0; printf "  %-34s %7.1f fps  CPU %5.0f%% of a core  (%d frames in %.2f s)\n", n, (f - 1) / t,
             100 * ((u + s) - (u0 + s0)) / t, f, t }'
  [ -z "$said" ] || echo "$said"
}

ahead() {
  echo "run_ahead_enabled = \"true\""
  echo "run_ahead_frames = \"$1\""
  echo "run_ahead_secondary_instance = \"$2\""
}
rewind='rewind_enable = "true"
rewind_granularity = "1"
rewind_buffer_size = "1000"'
# RetroArch keeps the core's own rate (60 frames a second) without vsync or audio to wait on.
paced='vrr_runloop_enable = "true"'
echo "RetroArch $(retroarch --version 2>&1 | head -1 | sed 's/.*-- v\([^ ]*\).*/\1/'), the demo from its start, $frames frames"
for pace in unthrottled paced; do
  extra=""
  [ "$pace" = paced ] && extra=$paced
  echo "$pace:"
  run "plain" "$extra"
  run "run-ahead 1" "$extra
$(ahead 1 false)"
  run "run-ahead 2" "$extra
$(ahead 2 false)"
  run "run-ahead 1, secondary instance" "$extra
$(ahead 1 true)"
  run "run-ahead 2, secondary instance" "$extra
$(ahead 2 true)"
  run "rewind on (a state every frame)" "$extra
$rewind"
  [ "$pace" = paced ] && run "rewinding (the key held after ~600 frames)" "$extra
$rewind" rewind
done
