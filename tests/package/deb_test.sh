#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` gives tarvo_VERSION_ARCH.deb with the system layout (tarvo in
# /usr/games, as Debian places a game), its fields, library dependencies found by dpkg-shlibdeps,
# and no lintian error or warning but those its overrides give a reason for (dist/debian/
# lintian-overrides); the programs unpacked from it play the demo.
#   deb_test.sh BUILD SOURCE VERSION
set -uo pipefail
. "$(dirname "$0")/checks.sh" "$@"

if ! (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
deb=$scratch/out/tarvo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $(basename "$deb"): $(ls "$scratch/out")"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarvo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: \"$(field Maintainer)\""
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text: $(field Description)"
depends=$(field Depends)
for library in libqt6widgets6 libmpv2 libsdl2-2.0-0 libavformat59 libc6 qt6-qpa-plugins fonts-liberation; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb -c "$deb")
same_files "the .deb" "$( (expected_files games; echo share/lintian/overrides/tarvo) | sed 's|^|usr/|' | LC_ALL=C sort)" \
  "$(echo "$contents" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort)"
echo "$contents" | awk '{ print $2 }' | grep -vqx root/root && fail "files not owned by root: $contents"

echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning "$deb" 2>&1 ||
  fail "lintian reports an error or a warning (fix it, or give its reason in dist/debian/lintian-overrides)"

dpkg-deb -x "$deb" "$scratch/unpacked"
installed_programs_stand_alone "$scratch/unpacked/usr" games/tarvo bin/tarvo-check bin/tarvo-sim
demo_solves "$scratch/unpacked/usr/bin/tarvo-sim" "$scratch/unpacked/usr/share/tarvo/games/demo/demo.trv"
finish
