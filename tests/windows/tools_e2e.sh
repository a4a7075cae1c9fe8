#!/usr/bin/env bash
# tarvo-check.exe and tarvo-sim.exe under wine against the Linux programs, for the same games:
# the demo in a folder named beyond the ASCII letters, its first scene script renamed so too,
# named in another letter case and written with CR LF, as on Windows (a game's names hold no
# blank: the blank separates the fields of its lines), and a broken copy of it.
#   tools_e2e.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=$(cd "$1" && pwd) windows=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
wine_run() { "$here/wine-run.sh" "$windows" "$@"; }
work=$(mktemp -d "$windows/tools-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }
# Windows' console writes CR LF; the lines themselves must be the same.
same() {  # NAME LINUX_FILE WINDOWS_FILE
  if diff <(cat "$2") <(tr -d '\r' < "$3") > "$work/diff"; then echo "same: $1 ($(wc -l < "$2") lines)"
  else fail "$1 differs (< Linux, > Windows):"; cat "$work/diff" >&2; fi
}

game="$work/Peli äänellä"
bash "$source_dir/demo/generate.sh" "$game" > /dev/null 2>&1
sed 's/$/\r/' "$game/demo-scene1.txt" > "$game/kohtaus_ä1.txt"
rm "$game/demo-scene1.txt"
sed -i 's/^scene demo-scene1.txt$/scene KOHTAUS_Ä1.TXT/' "$game/demo.trv"
grep -q '^scene KOHTAUS_Ä1.TXT$' "$game/demo.trv"
# The first scene's video and the captions beside it named beyond ASCII too.
mv "$game/demo-scene1.mp4" "$game/video_ä1.mp4"
mv "$game/demo-scene1.srt" "$game/video_ä1.srt"
sed -i 's/^videofile demo-scene1.mp4\r$/videofile video_ä1.mp4\r/' "$game/kohtaus_ä1.txt"
grep -q '^videofile video_ä1.mp4' "$game/kohtaus_ä1.txt"

broken="$work/broken"
mkdir "$broken"
cp "$game"/*.mp4 "$game"/*.txt "$game/demo.trv" "$broken/"
cat >> "$broken/demo.trv" <<'TRV'
scene missing.txt
lives many
TRV
printf 'videofile nothing.mp4\r\nstarttime 5\r\nendtime 2\r\nevent 3.0 - UP!\r\nif_entry Q\r\n' > "$broken/demo-scene2.txt"

cd "$work"
for name in "Peli äänellä" broken; do
  set +e
  "$linux/bin/tarvo-check" "$name/demo.trv" > "linux-check-$name.txt"; linux_status=$?
  wine_run "$windows/tarvo-check.exe" "$name/demo.trv" > "windows-check-$name.txt"; windows_status=$?
  set -e
  same "tarvo-check $name" "linux-check-$name.txt" "windows-check-$name.txt"
  [ "$linux_status" = "$windows_status" ] || fail "tarvo-check $name: exit $linux_status on Linux, $windows_status on Windows"
done
grep -q ' error: ' linux-check-broken.txt || fail "the broken game shows no error"

# The solver's input, found on Linux, played by both.
cd "$game"
"$linux/bin/tarvo-sim" demo.trv --solve > solved.txt
"$linux/bin/tarvo-sim" demo.trv --input solved.txt > "$work/linux-sim.txt"
wine_run "$windows/tarvo-sim.exe" demo.trv --input solved.txt > "$work/windows-sim.txt"
# A path in the trace is written as its system writes it: ".\demo.hi" on Windows.
sed -i 's/"\.\\\\demo\.hi"/".\/demo.hi"/g' "$work/windows-sim.txt"
same "tarvo-sim trace of the solved demo" "$work/linux-sim.txt" "$work/windows-sim.txt"
outcome() {
  echo "$(tail -n 1 "$1" | tr -d '\r' | grep -o '"\(end\|lives\|score\)":[^,]*' | tr '\n' ' ')" \
       "high score saved: $(grep '"kind":"save"' "$1" | tr -d '\r' | grep -o '"value":[0-9]*')"
}
echo "tarvo-sim on Linux:   $(outcome "$work/linux-sim.txt")"
echo "tarvo-sim on Windows: $(outcome "$work/windows-sim.txt")"
tail -n 1 "$work/linux-sim.txt" | grep -q '"end":"title"' || fail "the solved demo does not play to its end"
grep -q '"kind":"save"' "$work/linux-sim.txt" || fail "the solved demo saves no high score"
# The first scene's captions, found beside its video in the folder beyond ASCII.
grep '"kind":"caption"' "$work/windows-sim.txt" | grep -q 'The gate. Get ready.' ||
  fail "tarvo-sim.exe traces no caption of the first scene's video (video_ä1.srt)"

[ "$fails" = 0 ] || { echo "$fails failure(s)" >&2; exit 1; }
echo "the Windows tools match the Linux tools"
