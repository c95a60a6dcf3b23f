#!/usr/bin/env bash
# Takes the README's picture of prices, outcomes and a group (docs/prices-window.png): the
# tracker under a virtual display (Xvfb) with the openbox window manager, in a fresh working
# directory whose grid, journal, last prices and groups are written beforehand, as a few days
# of use would leave them. By hand only, never from CI. Look at the picture afterwards.
#
# Needs a built tree (scripts/build.sh) and: xvfb openbox imagemagick xdotool x11-utils.
#   scripts/screenshot-prices.sh                      # writes docs/prices-window.png
#   SCREENSHOTS_OUT=/tmp/x scripts/screenshot-prices.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bin=$root/build/bin
out=${SCREENSHOTS_OUT:-$root/docs}
display=${SCREENSHOTS_DISPLAY:-:78}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-prices.XXXXXX")
mkdir -p "$out"

started=()
cleanup() {
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The files: six auctions, two of them a group of lamps, with what their reads and agents
# have written. Nothing answers on the site's port, so the last prices stay as written.
python3 - "$work" <<'PY'
import datetime, os, sys
work = sys.argv[1]
epoch = datetime.datetime(1899, 12, 30)
now = datetime.datetime.now()
def moment(t): return "%.10f" % ((t - epoch).total_seconds() / 86400)
def stamp(t): return t.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (t.microsecond // 1000)
H = datetime.timedelta(hours=1)
S = datetime.timedelta(seconds=1)
rows = [  # id, description, amount, end, price line, journal lines, group
    ("230000000001", "Brass desk lamp", "25.00", now - 2 * H, "sold\t23.50\t9\ta***e",
     [("confirmed", ""), ("won", "23.50")], "lamps"),
    ("230000000002", "Green banker's lamp", "0", now + 3 * H, "running\t18.00\t4\tk***n",
     [("cancelled", "group won")], "lamps"),
    ("230000000003", "Pocket watch", "40.00", now - 5 * H, "sold\t52.00\t12\tr***l",
     [("confirmed", ""), ("lost", "52.00 r***l")], ""),
    ("230000000004", "Fountain pen", "15.00", now + 20 * H, "running\t31.00\t6\tp***o",
     [("skipped", "31.00 15.00")], ""),
    ("230000000005", "Brass telescope", "60.00", now - 26 * H, "reserve-not-met\t80.00\t3\tm***a",
     [("confirmed", ""), ("unsold", "reserve not met")], ""),
    ("230000000006", "Leather satchel", "45.00", now + 2 * H, "running\t41.00\t5\tj***s", [], ""),
]
grid, log, prices, groups = [], [], [], []
for rid, desc, amount, end, price, lines, group in rows:
    ended = end < now
    left = end - now
    ends = "ended" if ended else "%d h %d m" % (left.seconds // 3600 + left.days * 24, left.seconds // 60 % 60)
    bid = end - 30 * S
    grid.append(">>c<<" + rid)
    for sub in (ends, amount, desc, end.strftime("%m-%d-%y %H:%M:%S"),
                "yes" if lines and lines[0][0] == "confirmed" else "no",
                moment(end), moment(bid), moment(bid - 360 * S)):
        grid.append(">>s<<" + sub)
    for i, (event, detail) in enumerate(lines):
        at = min(now, end + (10 + i) * S) if event in ("won", "lost", "unsold") else min(now, bid)
        log.append("\t".join((stamp(at), rid, amount, event, detail)))
    prices.append("\t".join((rid, price, stamp(now - 60 * S))))
    if group:
        groups.append(rid + "\t" + group)
grid.append(">>e<<")
def write(name, lines, eol="\n"):
    with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as f:
        f.write(eol.join(lines) + eol)
    os.chmod(os.path.join(work, name), 0o600)
write("Grid.grd", grid, "\r\n")
write("bids.log", log)
write("prices.txt", prices)
write("groups.txt", groups)
write("windowscorvane.ini", ["[main]", "ebId=alice", "ofst=30", "shwTip=0", "[site]"]
      + ["%s=http://127.0.0.1:9" % k for k in ("search", "item", "time", "bid", "conkeep")], "\r\n")
PY

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
started+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
openbox >"$work/openbox.log" 2>&1 &
started+=($!)
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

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
if [ -z "$main" ]; then
  import -window root "$work/no-window.png"
  echo "screenshot-prices: no tracker window; the screen is in $work/no-window.png" >&2
  exit 1
fi
xdotool windowsize "$main" 1180 330 windowmove "$main" 40 40
sleep 2
# The status column widened by its header's edge, so that its longest texts show whole.
xdotool mousemove --window "$main" 821 34 mousedown 1 sleep 0.3 mousemove --window "$main" 961 34 \
  sleep 0.3 mouseup 1
sleep 1
# The lost auction's row selected: its text in the style's highlight colours.
xdotool mousemove --window "$main" 200 78 click 1
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 1
eval "$(xwininfo -id "$main" | awk -F: '
  /Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
  /^ *Width/ {print "w=" $2} /^ *Height/ {print "h=" $2}' | tr -d ' ')"
read -r l r t b < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage \
  "$out/prices-window.png"
echo "screenshot-prices: $out/prices-window.png"
