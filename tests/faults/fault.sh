#!/usr/bin/env bash
# The game under one fault, in the X server of $DISPLAY (run it through with-xvfb.sh):
#   fault.sh no_cjk_fonts|display_lost|sigterm_in_box PROGRAM
# Exits 0 when the game behaves; otherwise says what went wrong and shows its stderr.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 no_cjk_fonts|display_lost|sigterm_in_box PROGRAM" >&2
  exit 2
fi
fault=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hueroq-fault.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=drive.sh
. "$here/drive.sh"
trap 'stop_game; rm -rf "$work"' EXIT

fail() {
  echo "$fault: $*" >&2
  if [ -s "$work/stderr" ]; then
    echo "--- the game's stderr:" >&2
    head -n 40 "$work/stderr" >&2
  fi
  exit 1
}

# Lines a player or a packager would take for trouble.
alarming() { grep -Eai 'error|critical|warn|fail|abort|assert|sanitizer|fault|fatal' "$work/stderr"; }

# Without any CJK face the game still opens and plays, and says nothing alarming.
no_cjk_fonts() {
  mkdir -p "$work/fc-cache"
  cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fc-cache</cachedir>
</fontconfig>
CONF
  local cjk
  cjk=$(FONTCONFIG_FILE="$work/fonts.conf" fc-list :lang=zh-cn family 2>/dev/null)
  [ -z "$cjk" ] || fail "the minimal font set-up still offers CJK faces: $cjk"

  start_game env FONTCONFIG_FILE="$work/fonts.conf" "$program"
  wait_main_window 150 || fail "no window within 15 s"
  # shellcheck disable=SC2086
  click $yellow_button
  play_to_miss 12 || fail "no wrong answer's box came"
  key_to "$(find_window "$miss_title")" Return
  # shellcheck disable=SC2016 # expanded by eval at each poll
  poll 30 eval '! box_shown "$miss_title"' || fail "the box did not close on Enter"
  game_running || fail "the game ended while playing"
  key_to "$game_wid" Escape
  wait_exit 50 || fail "the game did not end within 5 s of Esc"
  [ "$exit_status" -eq 0 ] || fail "the game ended with status $exit_status"
  if alarming >/dev/null; then
    fail "stderr has alarming lines"
  fi
}

# Xvfb killed under the game: one clear line, a non-zero status, no signal, in a few seconds.
display_lost() {
  local display=${DISPLAY#:}
  display=${display%%.*}
  local server
  server=$(tr -dc '0-9' <"/tmp/.X$display-lock" 2>/dev/null)
  [ -n "$server" ] || fail "cannot find the X server of $DISPLAY"

  start_game "$program"
  wait_main_window 150 || fail "no window within 15 s"
  # shellcheck disable=SC2086
  click $yellow_button
  sleep 0.5
  kill -KILL "$server"
  wait_exit 50 || fail "the game still runs 5 s after the X server went away"
  [ "$exit_status" -lt 128 ] || fail "the game was killed by signal $((exit_status - 128))"
  [ "$exit_status" -ne 0 ] || fail "the game ended with status 0 though its display went away"
  local lines
  lines=$(grep -c . "$work/stderr")
  [ "$lines" -eq 1 ] || fail "stderr has $lines lines, not one"
  grep -qi 'display' "$work/stderr" || fail "stderr does not say that the display went away"
}

# SIGTERM while a wrong answer's box is open: a clean end, at once.
sigterm_in_box() {
  start_game "$program"
  wait_main_window 150 || fail "no window within 15 s"
  # shellcheck disable=SC2086
  click $yellow_button
  play_to_miss 12 || fail "no wrong answer's box came"
  kill -TERM "$game_pid"
  wait_exit 50 || fail "the game still runs 5 s after SIGTERM"
  [ "$exit_status" -lt 128 ] || fail "the game was killed by signal $((exit_status - 128))"
  if alarming >/dev/null; then
    fail "stderr has alarming lines"
  fi
}

case $fault in
  no_cjk_fonts | display_lost | sigterm_in_box) "$fault" ;;
  *)
    echo "unknown fault: $fault" >&2
    exit 2
    ;;
esac
echo "$fault: ok (status ${exit_status:-?})"
if [ -s "$work/stderr" ]; then
  echo "--- the game's stderr:"
  head -n 10 "$work/stderr"
fi
