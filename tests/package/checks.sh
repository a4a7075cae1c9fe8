# What the package tests share: their arguments (BUILD SOURCE VERSION), a scratch folder, a
# failure count, the expected layout, the checks of the programs as they lie installed.
# Sourced by install_test.sh and deb_test.sh.
build=$1 source=$2 version=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}

# expected_files: the layout's files below the prefix, sorted; with "games", tarvo in games/.
expected_files() {
  grep -v '^#' "$here/layout.txt" | sed "s|^bin/tarvo\$|${1:-bin}/tarvo|" | LC_ALL=C sort
}

# same_files WHAT EXPECTED ACTUAL: the two lists are equal, or the difference is shown.
same_files() {
  if ! diff <(echo "$2") <(echo "$3") >/dev/null; then
    fail "$1: the files differ from tests/package/layout.txt (< expected, > found):"
    diff <(echo "$2") <(echo "$3") | grep '^[<>]' >&2
  fi
}

# installed_programs_stand_alone ROOT PROGRAM...: no RUNPATH, no debug information, no symbol
# table and no name of the source or build folder is left in the installed programs.
installed_programs_stand_alone() {
  local root=$1 program
  shift
  for program in "$@"; do
    [ -x "$root/$program" ] || { fail "$program is not installed as a program"; continue; }
    if readelf -d "$root/$program" | grep -qE 'RPATH|RUNPATH'; then fail "$program carries a RUNPATH"; fi
    if readelf -S "$root/$program" | grep -qE '\.debug_|\.symtab'; then fail "$program is not stripped"; fi
    if grep -qF -e "$source" -e "$build" "$root/$program"; then fail "$program names the source or build folder"; fi
  done
}

# demo_solves SIM DEMO: the installed tarvo-sim plays the installed demo through, run from
# another folder than the game's.
demo_solves() {
  local out
  out=$(cd / && "$1" "$2" --solve 2>&1) || fail "tarvo-sim --solve on the installed demo failed: $out"
  case $out in *'"score":1400'*) ;; *) fail "the installed demo did not end with the score 1400: $out" ;; esac
}
