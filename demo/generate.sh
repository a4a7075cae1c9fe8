#!/usr/bin/env bash
# Makes the demo game in OUTDIR: its videos, drawn with ffmpeg's test sources, captions and tones,
# and its game definition, scene scripts and caption files (what is said and the sounds, in the
# videos' own time), copied from demo/game/ beside them.
# Quiet and idempotent: a video that exists and is newer than this script is not made again, and
# a game file is copied only when it is missing or older than its source. The high-score file is
# Tarvo's and is never touched.
#
# The times below are the ones the scene scripts in demo/game/ rely on: change them together.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/$(basename "${BASH_SOURCE[0]}")"

command -v ffmpeg >/dev/null || { echo "generate.sh: ffmpeg is not installed" >&2; exit 1; }
font=""
for candidate in /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
                 /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf; do
  if [ -r "$candidate" ]; then font=$candidate; break; fi
done
[ -n "$font" ] || { echo "generate.sh: no DejaVu or Liberation font found" >&2; exit 1; }

# Whatever the caller's umask, the game is for every user of the machine to read (an installed
# copy is packed with these modes).
umask 022
mkdir -p "$out"

size=480x360
fps=25
gop=12   # a keyframe every 12 frames, so that seeks ("play", "jump", movie starts) land at once

# The video being described: its filters and its tone terms (one per segment).
filters=()
tones=()
last_window_end=""

begin_video() { filters=(); tones=(); last_window_end=""; }

# hue DEGREES: turns the colours of the whole picture, so that each scene has its own look.
hue() { filters+=("hue=h=$1"); }

# caption ENABLE SIZE COLOUR Y TEXT: one line of text centred across the picture.
# Texts hold no ":" or "'" (they would need escaping inside the filter graph).
caption() {
  case $5 in *[:\']*) echo "generate.sh: caption \"$5\" holds a \":\" or \"'\"" >&2; exit 1 ;; esac
  filters+=("drawtext=fontfile=$font:text='$5':fontsize=$2:fontcolor=$3:x=(w-text_w)/2:y=$4:box=1:boxcolor=black@0.6:boxborderw=10:enable='$1'")
}

# recolour ENABLE LUT: changes the colours of the picture (a tint, or a plain card) by a lutyuv
# expression, which costs far less than blending a box over every frame.
recolour() { filters+=("lutyuv=$2:enable='$1'"); }

# segment KIND START END [LINE...]: what the video shows and sounds like from START to END seconds.
#   title   scene title and "get ready": soft tone      window  the prompt of an event window: beeps
#   good    success: green tint, bright chord           bad     failure: red tint, low buzz
#   plain   the moving test picture alone               slate   a grey card that the scene skips
#   attract / ending / credits: the three movies
# A window includes both of its ends, as the player's window does; the segment after a window
# starts just after it, so that no frame shows two captions.
segment() {
  local kind=$1 start=$2 end=$3
  shift 3
  local on
  if [ "$kind" = window ]; then
    on="between(t,$start,$end)"
    last_window_end=$end
  elif [ "$start" = "$last_window_end" ]; then
    on="gt(t,$start)*lt(t,$end)"
  else
    on="gte(t,$start)*lt(t,$end)"
  fi
  local tone
  case $kind in
    title)   tone="0.12*sin(2*PI*330*t)" ;;
    window)  tone="0.3*gt(sin(2*PI*5*t),0)*sin(2*PI*880*t)" ;;
    good)    tone="0.15*sin(2*PI*523*t)+0.15*sin(2*PI*784*t)" ;;
    bad)     tone="0.25*sin(2*PI*110*t)+0.1*sin(2*PI*165*t)" ;;
    plain)   tone="0.06*sin(2*PI*220*t)" ;;
    slate)   tone="0" ;;
    attract) tone="0.25*exp(-4*mod(t,0.5))*sin(2*PI*t*440*pow(2,floor(mod(2*t,4))/3))" ;;
    ending)  tone="0.1*(sin(2*PI*262*t)+sin(2*PI*330*t)+sin(2*PI*392*t))" ;;
    credits) tone="0.15*sin(2*PI*392*t)*(0.6+0.4*sin(2*PI*0.5*t))" ;;
    *) echo "generate.sh: unknown segment kind $kind" >&2; exit 1 ;;
  esac
  tones+=("if($on,$tone,0)")

  case $kind in
    good)    recolour "$on" "u=val*0.5+27:v=val*0.5+17" ;;          # green
    bad)     recolour "$on" "u=val*0.5+45:v=val*0.5+120" ;;         # red
    slate)   recolour "$on" "y=64:u=128:v=128" ;;                   # grey
    ending)  recolour "$on" "y=val*0.4+20:u=160:v=110" ;;           # the bars, faint in blue
    credits) recolour "$on" "y=val*0.4+20:u=150:v=150" ;;           # the bars, faint in purple
  esac

  # The first line is the headline; the lines after it stack below in a smaller size.
  local first=1 y
  case $kind in
    window) caption "$on" 60 yellow "(h-text_h)/2" "$1"; return ;;
    attract) y=0.25 ;;
    *) y=0.28 ;;
  esac
  local line
  for line in "$@"; do
    if [ $first = 1 ]; then
      case $kind in
        attract|ending) caption "$on" 52 yellow "h*$y" "$line" ;;
        slate)          caption "$on" 20 gray "h*$y" "$line" ;;
        *)              caption "$on" 36 white "h*$y" "$line" ;;
      esac
      first=0
      y=$(awk "BEGIN { print $y + 0.25 }")
    else
      case $kind in
        attract) caption "$on" 17 white "h*$y" "$line" ;;
        *)       caption "$on" 22 white "h*$y" "$line" ;;
      esac
      y=$(awk "BEGIN { print $y + 0.12 }")
    fi
  done
}

# clock: the video time in the lower right corner, so that a still picture visibly plays on and a
# screenshot tells where in the file it was taken (the scenes' test picture has its own clock).
clock() {
  filters+=("drawtext=fontfile=$font:text='%{pts\\:hms}':fontsize=14:fontcolor=white:x=w-text_w-6:y=h-text_h-6:box=1:boxcolor=black@0.6:boxborderw=4")
}

join() { local sep=$1 first=$2; shift 2; printf '%s' "$first" "${@/#/$sep}"; }

# render NAME SECONDS SOURCE: encodes the video described since begin_video in the background,
# unless it is fresh. It is written beside its final name first, so that an interrupted run leaves
# no half file that a later run would take for a finished one.
encoders=()
render() {
  encode "$@" &
  encoders+=($!)
}
encode() {
  local name=$1 seconds=$2 source=$3
  local target="$out/$name" partial="$out/.$name.partial.mp4"
  if [ -f "$target" ] && [ "$target" -nt "$self" ]; then return; fi
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -filter_complex "$source=s=$size:r=$fps:d=$seconds,format=yuv420p,$(join , "${filters[@]}")[v];aevalsrc=exprs='$(join + "${tones[@]}")':s=22050:d=$seconds[a]" \
    -map '[v]' -map '[a]' \
    -c:v libx264 -preset veryfast -g $gop -keyint_min $gop -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 64k -ac 1 -movflags +faststart "$partial" || { rm -f "$partial"; return 1; }
  mv -f "$partial" "$target"
}

# The attract, ending and credits movies, one after the other in one file; the game definition
# plays 0-7.5, 8-12.5 and 13-17.5 (each stretch ends short of its block, so its end is reached).
begin_video
segment attract 0 8 "TARVO DEMO" "PRESS 1 TO INSERT CREDIT, 2 TO START" "ESC LEAVES"
segment ending 8 13 "THE END" "YOU CLIMBED THE TOWER" "WELL PLAYED!"
segment credits 13 18 "CREDITS" "A GAME FOR TARVO" "PICTURES AND TONES BY FFMPEG" "THANKS FOR PLAYING"
clock
render demo-movies.mp4 18 smptebars

# Scene 1, the gate (scene ends at 8; the fall at 9-13 is played by the miss).
begin_video
segment title 0 3 "SCENE 1 - THE GATE" "GET READY"
segment window 3 5 "PRESS UP!"
segment good 5 9 "WELL DONE!" "+100"
segment bad 9 13 "OUCH! YOU FELL" "-1 LIFE"
render demo-scene1.mp4 13 testsrc2

# Scene 2, the bridge (scene ends at 14; 10-14 is the fall reached by a jump; 14-20 are played).
begin_video
hue 120
segment title 0 2 "SCENE 2 - THE BRIDGE" "GET READY"
segment window 2 4 "SPACE!"
segment good 4 5.5 "NICE JUMP!" "+200"
segment title 5.5 7 "THE BRIDGE SWAYS" "GET READY"
segment window 7 9 "LEFT!"
segment plain 9 10
segment bad 10 14 "MISSED THE JUMP" "YOU FALL OFF -1 LIFE"
segment good 14 17 "SAFE ACROSS!" "+300"
segment bad 17 20 "SPLASH!" "-1 LIFE"
render demo-scene2.mp4 20 testsrc2

# Scene 3, the tower (the scene starts at 1 and ends at 11; 11-20 are played).
begin_video
hue 240
segment slate 0 1 "LEAD-IN, SKIPPED BY STARTTIME"
segment title 1 3 "SCENE 3 - THE TOWER" "GET READY"
segment window 3 5 "RIGHT!"
segment good 5 6.5 "GOOD!" "+300"
segment title 6.5 8 "THE LAST STEP" "GET READY"
segment window 8 10 "DOWN!"
segment plain 10 11
segment good 11 14 "YOU WIN!" "+500 AND AN EXTRA LIFE"
segment bad 14 17 "BURNED!" "-1 LIFE"
segment bad 17 20 "THE TOWER SHAKES" "-1 LIFE"
render demo-scene3.mp4 20 testsrc2

failed=0
for pid in "${encoders[@]}"; do wait "$pid" || failed=1; done
if [ $failed != 0 ]; then echo "generate.sh: a video could not be made" >&2; exit 1; fi

# A game file is copied when it is missing or older than its source, so that a copy an author has
# edited beside the program is kept until the source itself changes.
for file in "$here"/game/*.trv "$here"/game/*.txt "$here"/game/*.srt "$here"/game/*.vtt; do
  target="$out/$(basename "$file")"
  if [ ! -e "$target" ] || [ "$file" -nt "$target" ]; then cp "$file" "$target"; fi
done
