#!/usr/bin/env bash
# The system layout: a plain `cmake --install BUILD --prefix /usr` into a DESTDIR, as
# distributions' recipes run it, gives exactly the files of layout.txt; the desktop entry, the metadata, the MIME type and the
# man pages pass their validators and agree with each other and with the programs; the installed
# programs work without the build. The portable layout, asked for by name, refuses to spill into
# /usr.
#   install_test.sh BUILD SOURCE VERSION
set -uo pipefail
. "$(dirname "$0")/checks.sh" "$@"
root=$scratch/root
usr=$root/usr

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "the system install failed"
  finish
fi
same_files "system layout" "$(expected_files)" "$(cd "$usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
installed_programs_stand_alone "$usr/bin" tarvo tarvo-check tarvo-sim
demo_solves "$usr/bin/tarvo-sim" "$usr/share/tarvo/games/demo/demo.trv"

# Each PNG has the size of its folder.
for png in "$usr"/share/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not a ${size} PNG: $(file -b "$png")"
done

# The validators, as a software centre and a desktop run them.
app=org.tarvo.Tarvo
desktop=$usr/share/applications/$app.desktop
metainfo=$usr/share/metainfo/$app.metainfo.xml
echo "== desktop-file-validate $app.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
echo "== appstreamcli validate --no-net $app.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

# The licence, GPL-3.0-or-later, named alike wherever a reader of the install looks for it.
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metadata names another licence"
grep -q '^License: GPL-3+$' "$usr/share/doc/tarvo/copyright" || fail "the copyright file names another licence"
for info in "$usr"/share/libretro/info/*.info; do
  grep -qx 'license = "GPLv3+"' "$info" || fail "$info names another licence"
done

# The entry opens game files: its MIME type is the one the MIME package gives *.trv, its icon
# is installed, and the metadata launches this entry.
mime_type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop")
cp -r "$usr/share/mime" "$scratch/mime"
update-mime-database "$scratch/mime" 2>/dev/null || fail "update-mime-database"
grep -qx "50:$mime_type:\*.trv" "$scratch/mime/globs2" || fail "*.trv is not of the entry's type \"$mime_type\""
grep -qx "Exec=tarvo %f" "$desktop" || fail "the entry does not start tarvo with the file"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon \"$icon\" is not installed"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "the metadata launches another entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
zcat "$usr/share/doc/tarvo/changelog.gz" | head -n 1 | grep -q "^tarvo ($version) " ||
  fail "the changelog does not begin with version $version"

# The man pages format without a warning, and each names exactly the options of its program.
for page in man6/tarvo.6 man1/tarvo-check.1 man1/tarvo-sim.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
             "$usr/share/man/$page.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
options_of_page() {
  zcat "$usr/share/man/$1.gz" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' | grep -oE '\\-\\-[a-z]([a-z]|\\-)*' |
    sed 's/\\-/-/g; s/\\//g' | LC_ALL=C sort -u
}
options_of_usage() { "$@" 2>&1 | grep -oE -- '--[a-z][a-z-]*' | LC_ALL=C sort -u; }
# tarvo lists its options with --help, the tools theirs in the usage that a bare call prints.
for page in man6/tarvo.6 man1/tarvo-check.1 man1/tarvo-sim.1; do
  program=$(basename "$page" | sed 's/\.[0-9]$//')
  ask=()
  [ "$program" = tarvo ] && ask=(--help)
  named=$(options_of_page "$page")
  usage=$(options_of_usage "$usr/bin/$program" "${ask[@]}")
  [ -n "$usage" ] || fail "$program printed no options"
  [ "$named" = "$usage" ] || fail "$page names the options \"$(echo $named)\", $program \"$(echo $usage)\""
done

# The portable folder would go straight into /usr: it refuses, naming the way.
mkdir "$scratch/refused"
if DESTDIR=$scratch/refused cmake --install "$build" --prefix /usr --component portable >"$scratch/refused.log" 2>&1; then
  fail "the portable layout installed into /usr"
fi
grep -q -- "--component system" "$scratch/refused.log" || fail "the refusal does not name the system layout"
[ -z "$(find "$scratch/refused" -type f)" ] || fail "the refused portable install left files behind"
finish
