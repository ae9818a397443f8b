#!/usr/bin/env bash
# Runs "$@" against a private Xvfb (1280x1024, 24 bits) and stops the server afterwards,
# whatever happens. Exits with the command's status.
#   with-xvfb.sh COMMAND [ARGS...]
# XVFB_SCREEN overrides the screen geometry (e.g. 1024x768x24).
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed (package xvfb)" >&2
  exit 1
fi

screen=${XVFB_SCREEN:-1280x1024x24}
xvfb_pid=
log=$(mktemp "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")

# stop PID TENTHS: TERM, then KILL if it has not gone within TENTHS tenths of a second.
# shellcheck disable=SC2317 # called by the traps
stop() {
  kill "$1" 2>/dev/null
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
}
# shellcheck disable=SC2317 # called by the traps
stop_server() {
  if [ -n "$xvfb_pid" ]; then
    stop "$xvfb_pid" 50  # a server that does not go in 5 s is killed outright
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
  rm -f "$log"
}
child=
# The command gets TERM and 3 s to end (SDL programs turn TERM into a quit event), then KILL.
# shellcheck disable=SC2317 # called by the traps
stop_child() {
  [ -n "$child" ] && stop "$child" 30
}
trap stop_server EXIT
trap 'stop_child; exit 130' INT
trap 'stop_child; exit 143' TERM

# Answers when the server on display $1 accepts clients.
answers() {
  if command -v xdpyinfo >/dev/null 2>&1; then
    DISPLAY=":$1" xdpyinfo >/dev/null 2>&1
  else
    DISPLAY=":$1" xprop -root >/dev/null 2>&1
  fi
}

# Several runs may start at once. Xvfb refuses a display whose lock another server holds, and
# only our own server sends us SIGUSR1 when it is ready (it does so when started with USR1
# ignored), so another run's server answering on the same number is never taken for ours.
# -noreset: otherwise the server starts afresh (~100 ms) whenever its last client leaves,
# after the readiness probe and between the command's own clients.
ready=0
trap 'ready=1' USR1
display=
for n in $(seq 90 199); do
  [ -e "/tmp/.X$n-lock" ] && continue
  ready=0
  (trap '' USR1 && exec Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset) >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do  # up to 10 s
    if [ "$ready" = 1 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ "$ready" = 1 ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    for _ in $(seq 50); do  # it said ready: it answers at once, but bound the wait anyway
      if answers "$n"; then
        display=$n
        break
      fi
      sleep 0.1
    done
  fi
  [ -n "$display" ] && break
  kill -9 "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
trap '' USR1  # later signals mean nothing to us

if [ -z "$display" ]; then
  echo "with-xvfb: could not start Xvfb on any display :90..:199" >&2
  [ -s "$log" ] && tail -n 5 "$log" >&2
  exit 1
fi

# In the background, so a TERM (a test driver's time-out) is handled at once: it stops the
# command and then the server. (Started so, the command ignores SIGINT; the INT trap passes an
# interrupt on as TERM.)
DISPLAY=":$display" "$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
