#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. Tests that need keyboard focus or take
# screenshots must never share a display with tests running beside them. With TARVO_TEST_WM=openbox
# the display gets that window manager (when it is installed), so that the same tests run under
# one as well as without.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "own-display: Xvfb is not installed" >&2
  exit 1
fi

numberFile=$(mktemp)
# -displayfd: the server picks a free display number itself and writes it to the descriptor,
# so parallel starts never race for the same number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!
manager=
cleanup() {
  [ -n "$manager" ] && { kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; }
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$numberFile"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -s "$numberFile" ] && break
  kill -0 "$server" 2>/dev/null || { echo "own-display: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=$(tr -d '\n' <"$numberFile")
[ -n "$display" ] || { echo "own-display: no display number from Xvfb" >&2; exit 1; }

if [ "${TARVO_TEST_WM:-}" = openbox ] && command -v openbox >/dev/null 2>&1; then
  # Ready once it names itself on the root window. On a loaded machine openbox has been seen
  # to end at once now and then: it gets three tries, and what it said on the last is shown.
  managerLog=$(mktemp)
  ready=
  for try in 1 2 3; do
    DISPLAY=":$display" openbox --sm-disable >/dev/null 2>"$managerLog" &
    manager=$!
    for _ in $(seq 1 200); do
      if DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        ready=1
        break
      fi
      kill -0 "$manager" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$ready" ] && break
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    manager=
  done
  if [ -z "$ready" ]; then
    echo "own-display: openbox did not start:" >&2
    cat "$managerLog" >&2
    rm -f "$managerLog"
    exit 1
  fi
  rm -f "$managerLog"
fi

DISPLAY=":$display" "$@"
