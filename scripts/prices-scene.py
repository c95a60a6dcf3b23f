#!/usr/bin/env python3
# Writes into the folder given the files a few days of use would leave for the picture of
# prices, outcomes and a group: six auctions, two of them a group of lamps, their journal
# lines, last prices and groups, and settings whose site hosts nobody answers on, so that the
# last prices stay as written. Used by scripts/screenshots.sh prices.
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
