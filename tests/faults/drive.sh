# Shell helpers that drive the game in an X server from outside (xdotool, XTest), sourced by
# the fault tests and scripts/valgrind-game. Every wait is a bounded poll.
# Needs: DISPLAY, and $work (a private temporary folder).
# shellcheck shell=bash
# shellcheck disable=SC2034 # the places and titles are for the scripts that source this

game_pid=
game_wid=

# start_game COMMAND [ARGS...]: starts the game (or a tool that runs it), output to
# $work/stdout and $work/stderr.
start_game() {
  # shellcheck disable=SC2154 # $work is the sourcing script's
  "$@" >"$work/stdout" 2>"$work/stderr" &
  game_pid=$!
}

# poll TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds, at most TENTHS times.
poll() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }

# The id of the game's shown window whose title matches $1 (an extended regular expression), if
# there is one. The title is read from _NET_WM_NAME: WM_NAME holds it as Latin-1, which xdotool's
# own name search cannot match against Chinese.
find_window() {
  local w title
  for w in $(xdotool search --onlyvisible --class hueroq 2>/dev/null); do
    title=$(xprop -id "$w" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
    if printf '%s\n' "$title" | grep -Eq -- "$1"; then
      echo "$w"
      return 0
    fi
  done
  return 0
}

found_main_window() {
  game_wid=$(find_window '^Hueroq')
  [ -n "$game_wid" ]
}

# wait_main_window TENTHS: the game's window shows within the time, and the game still runs.
wait_main_window() { poll "$1" found_main_window && game_running; }

box_shown() { [ -n "$(find_window "$1")" ]; }

# click X Y: a left click at window coordinates of the main window.
click() {
  xdotool mousemove --window "$game_wid" "$1" "$2" click 1
}

# key_to WINDOW KEY: gives WINDOW the keyboard, then presses KEY through XTest.
key_to() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key "$2"
}

# wait_exit TENTHS: sets exit_status once the game has ended within the time, else fails.
exit_status=
wait_exit() {
  if ! poll "$1" eval '! game_running'; then
    return 1
  fi
  wait "$game_pid"
  exit_status=$?
  return 0
}

# The colour buttons' and the again label's centres; square 1 of the 2 x 3 grid of level 1.
yellow_button="212 252"
again_label="440 552"
first_square="135 380"
miss_title='^你答错了$'
out_title='^你妈喊你吃饭。$'

# play_to_miss TRIES: presses square 1 of each new grid until a miss opens its box (a right
# answer just starts the next level). Fails when no box came. BOX_WAIT (tenths of a second,
# default 20) is how long a press may take to show its box; SETTLE how long a level start takes.
play_to_miss() {
  for _ in $(seq "$1"); do
    sleep "${SETTLE:-0.5}"  # the runner crosses the grid for a third of a second after a level start
    # shellcheck disable=SC2086
    click $first_square
    if poll "${BOX_WAIT:-20}" box_shown "$miss_title|$out_title"; then
      return 0
    fi
  done
  return 1
}

# stop_game: ends the game if it still runs (TERM, then KILL after 2 s).
stop_game() {
  [ -n "$game_pid" ] || return 0
  if game_running; then
    kill "$game_pid" 2>/dev/null
    poll 20 eval '! game_running' || kill -9 "$game_pid" 2>/dev/null
  fi
  wait "$game_pid" 2>/dev/null
  game_pid=
}
