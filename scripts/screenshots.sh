#!/usr/bin/env bash
# Takes the README's screenshots (docs/*.png) of the real programs: a virtual display (Xvfb)
# with the openbox window manager, the practice site with its sample auctions, and the
# tracker in a fresh working directory, driven with xdotool as a user would drive it. Three
# auctions are added through the tracker's own browser and "Add", amounts are set with
# Ctrl+B, and the agent that the scheduler starts for the first one is caught counting down.
# By hand only, never from CI; it takes about two minutes. Look at every picture afterwards.
#
# Needs a built tree (scripts/build.sh) and: xvfb openbox imagemagick xdotool x11-utils.
#   scripts/screenshots.sh            # writes docs/main-window.png, tips-window.png, agent-window.png,
#                                     # status-tooltip.png, close-question.png
#   scripts/screenshots.sh prices     # writes docs/prices-window.png: prices, outcomes, a group
#   SCREENSHOTS_OUT=/tmp/x scripts/screenshots.sh   # somewhere else
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bin=$root/build/bin
out=${SCREENSHOTS_OUT:-$root/docs}
display=${SCREENSHOTS_DISPLAY:-:77}
port=${CORVANE_DEMO_PORT:-8080}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-shots.XXXXXX")
mkdir -p "$out" "$work/tmp"

started=()
cleanup() {
  # The agents run detached from the tracker: end what runs in this working directory by id.
  for proc in /proc/[0-9]*; do
    if [ "${proc#/proc/}" != $$ ] && [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$work" ]; then
      kill "${proc#/proc/}" 2>/dev/null || true
    fi
  done
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
started+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
openbox >"$work/openbox.log" 2>&1 &
started+=($!)
# Agents take their cascaded places through lock files in the temporary folder: a folder of
# this run's own keeps the agents of other runs on this machine out of the picture.
export TMPDIR=$work/tmp
# The browser refuses to run as root with its sandbox on; this belongs to this script only.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The visible window with exactly this caption, waited for up to $2 seconds.
window() {
  local id
  for _ in $(seq $((${2:-30} * 5))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  import -window root "$work/no-window.png"
  echo "screenshots: no window \"$1\"; the screen is in $work/no-window.png" >&2
  return 1
}

# A window with its frame, cut from the screen as it shows.
shot() {
  local id=$1 file=$2 x y w h l r t b
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool windowraise "$id" 2>/dev/null || true
  sleep 1
  eval "$(xwininfo -id "$id" | awk -F: '
    /Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
    /^ *Width/ {print "w=" $2} /^ *Height/ {print "h=" $2}' | tr -d ' ')"
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$file"
  echo "screenshots: $file"
}

# The picture of prices, outcomes and a group: the tracker alone, on files written beforehand.
if [ "${1:-}" = prices ]; then
  python3 "$root/scripts/prices-scene.py" "$work"
  cd "$work"
  "$bin/corvane" >"$work/corvane.log" 2>&1 &
  started+=($!)
  # The start-up window and its report that the site's clock did not answer come first: each
  # small window of the program is answered with Return until the main window shows.
  main=
  for _ in $(seq 120); do
    for id in $(xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null || true); do
      width=$(xwininfo -id "$id" | awk -F: '/^ *Width/ {print $2}' | tr -d ' ')
      if [ "${width:-0}" -ge 600 ]; then
        main=$id
      else
        xdotool windowactivate --sync "$id" key Return 2>/dev/null || true
      fi
    done
    [ -n "$main" ] && break
    sleep 0.5
  done
  [ -n "$main" ] || main=$(window Corvane 1)
  xdotool windowsize "$main" 1180 330 windowmove "$main" 40 40
  sleep 2
  # The status column widened by its header's edge, so that its longest texts show whole.
  xdotool mousemove --window "$main" 821 34 mousedown 1 sleep 0.3 \
    mousemove --window "$main" 961 34 sleep 0.3 mouseup 1
  sleep 1
  # The lost auction's row selected: its text in the style's highlight colours.
  xdotool mousemove --window "$main" 200 78 click 1
  shot "$main" "$out/prices-window.png"
  exit 0
fi

cd "$work"
"$bin/practice-site" --port "$port" --demo --log "$work/practice-site.log" >/dev/null 2>&1 &
started+=($!)
sleep 1
# The same settings as scripts/demo.sh: every site host at the practice site.
printf '[main]\r\nebId=demo\r\nofst=30\r\n[site]\r\nsearch=http://127.0.0.1:%s\r\nitem=http://127.0.0.1:%s\r\ntime=http://127.0.0.1:%s\r\nbid=http://127.0.0.1:%s\r\nconkeep=http://127.0.0.1:%s\r\n' \
  "$port" "$port" "$port" "$port" "$port" >windowscorvane.ini
chmod 600 windowscorvane.ini
"$bin/corvane" >"$work/corvane.log" 2>&1 &
started+=($!)

# A click at a place of the main window's client area.
click() {
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep "${3:-1.5}"
}

# Whatever message box the tracker shows now (its caption is the program's title) is kept
# for a look and answered.
dismiss_message() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null || true); do
    if [ "$id" != "$main" ]; then
      shot "$id" "$work/message-$id.png"
      xdotool key Return
      sleep 0.5
    fi
  done
}

# 1. The tips window opens over the main window at start-up (after the clock measurement).
tips=$(window 'Tip Of The Day' 60)
sleep 1
shot "$tips" "$out/tips-window.png"
xdotool windowactivate --sync "$tips" 2>/dev/null || true
xdotool key Return
sleep 1

main=$(window Corvane)
# Tall enough for the search page's links while the auctions are added.
xdotool windowsize "$main" 830 420 windowmove "$main" 420 40
sleep 1

# 2. Three auctions through the Add Auction tab: Search, the item's link, Add. The links of
# the search page's table, one row below the other.
for link_y in 218 243 268; do
  click 130 12 1          # the "Add Auction" tab
  dismiss_message         # its hint, on the first switch
  click 40 36 1.5         # "Search"
  click 60 "$link_y" 2    # the item's link
  click 120 36 2          # "Add"
  dismiss_message         # "Item added.  Right click to enter a snipe bid amount."
done

# 3. Amounts with Ctrl+B on the selected row; the third stays tracked only. The second
# first, the first last: its agent is due at once, and its window takes the keyboard when it
# opens.
amount() {
  click 300 "$1" 0.5
  xdotool key ctrl+b
  local box
  box=$(window 'Change Bid Amount' 10)
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 40 "$2"
  xdotool key Return
  sleep 1
}
amount 65 40
amount 51 25

# 4. The scheduler starts the agent for "Desk lamp" at its next check (once a minute); it
# opens the bid page, signs in and counts down to a bid moment some five minutes away.
# On a busy machine the agent may come later: the pictures after it are taken all the same.
if window 'Desk lamp' 75 >/dev/null; then
  sleep 12
  # Looked up again: the window it first showed may have been replaced once its browser started.
  shot "$(window 'Desk lamp')" "$out/agent-window.png"
else
  echo "screenshots: no agent window in time; agent-window.png not taken" >&2
fi

# 5. The grid with the second row selected; the first row's status follows its agent. The
# window as high as it opens, wide enough for every visible column, the status included.
xdotool windowsize "$main" 830 265
xdotool windowactivate --sync "$main" 2>/dev/null || true
click 300 65 2
shot "$main" "$out/main-window.png"

# 6. The tooltip of the second row: its full status, the exact end and the time left. Cut from
# the screen with room below the window, where the tooltip opens.
xdotool mousemove --window "$main" 700 65
sleep 3
eval "$(xwininfo -id "$main" | awk -F: '
  /Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
  /^ *Width/ {print "w=" $2} /^ *Height/ {print "h=" $2}' | tr -d ' ')"
import -window root -crop "$((w + 200))x$((h + 40))+$((x - 100))+$((y - 30))" +repage \
  "$out/status-tooltip.png"
echo "screenshots: $out/status-tooltip.png"

# 7. Closing while snipes wait: the question, in front of the main window.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --window "$main" alt+F4
sleep 2
for id in $(xdotool search --onlyvisible --name '^Corvane$' 2>/dev/null || true); do
  if [ "$id" != "$main" ]; then
    shot "$id" "$out/close-question.png"
    xdotool key Escape
  fi
done
echo "screenshots: working directory $work"
