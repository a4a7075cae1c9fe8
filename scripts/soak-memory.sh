#!/usr/bin/env bash
# Plays a game for a long time on a virtual X display of its own and prints the program's
# memory (resident set, from /proc) at the start and every minute, then the first and the last
# figure. The game has 20 short scenes (one script listed 20 times), so each video player is
# made and ended again and again, as in long play; at its end the start screen is back and the
# next game starts.
#   bash scripts/soak-memory.sh [MINUTES] [PROGRAM]     (20 minutes, build/bin/tarvo)
# The environment goes to the program: MALLOC_ARENA_MAX=64 shows it with glibc's own arenas.
# TARVO_SOAK_SIZE sets the picture (640x480): 4096x2304, the largest the player shows, gives the
# memory it takes at most.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-20}
program=$(realpath "${2:-build/bin/tarvo}")
work=$(mktemp -d)
numberFile="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!
cleanup() {
  [ -n "${tarvo:-}" ] && kill "$tarvo" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 200); do [ -s "$numberFile" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -d '\n' <"$numberFile")"

ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=${TARVO_SOAK_SIZE:-640x480}:rate=25" -f lavfi -i sine=d=4 -t 4 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/v.mp4"
printf 'videofile v.mp4\nstarttime 0\nendtime 3\nevent 1 2 - GO\nif_miss\nscoremod 1\nend_entry\nend_event\n' \
  >"$work/corridor.txt"
{
  printf 'game_name Soak\nlives 3\n'
  for _ in $(seq 1 20); do printf 'scene corridor.txt\n'; done
} >"$work/soak.trv"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  "$program" "$work/soak.trv" >"$work/tarvo.log" 2>&1 &
tarvo=$!
rss() { awk '/^VmRSS/ { print int($2 / 1024) }' "/proc/$tarvo/status"; }
peak() { awk '/^VmHWM/ { print int($2 / 1024) }' "/proc/$tarvo/status"; }

# The first figure is taken a minute in, once the first scenes have played.
start=$(date +%s)
first=""
last=""
minute=0
while [ $(( $(date +%s) - start )) -lt $(( minutes * 60 )) ]; do
  kill -0 "$tarvo" 2>/dev/null || { echo "soak: the program ended early:" >&2; cat "$work/tarvo.log" >&2; exit 1; }
  # A credit and a start at the start screen; in a scene these keys do nothing.
  if window=$(xdotool search --name '^Soak$' 2>/dev/null | head -n 1); then
    xdotool windowfocus "$window" key 1 key 2 2>/dev/null || true
  fi
  elapsed=$(( $(date +%s) - start ))
  if [ $(( elapsed / 60 )) -gt "$minute" ]; then
    minute=$(( elapsed / 60 ))
    last=$(rss)
    [ -n "$first" ] || first=$last
    echo "minute $minute: $last MB"
  fi
  sleep 2
done
last=$(rss)
echo "minute $minutes: $last MB"
echo "soak: $minutes minutes of play: $first MB after the first minute, $last MB at the end (peak $(peak) MB)"
