#!/usr/bin/env bash
# The HTML report of a poll in a real browser: headless Chromium renders the
# page; its DOM names every tag with its value, holds one trend chart per
# numeric tag, shows markup from a tag name and a string register as text and
# has no script element; a screenshot of it is not blank. A second poll over
# TCP, where station 2 is switched off, on and off again, shows the station
# silent since a time with its events, its tags' values stale with the time
# they were read, the tags' counts equal to the closing table's, a chart on a
# time axis shared by two tags with a legend, and a bit as a step trace.
# Usage: report_browser.sh MBRTU_HOST MBRTU_SIM. Exit 77 (skipped) without chromium.
set -u
host=$1
sim=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "no chromium on PATH: skipped (./run test installs it)"
    exit 77
fi
scratch=$(mktemp -d /tmp/mbrtu-browser-XXXXXX)
sim_pid=
phases_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    [ -n "$phases_pid" ] && kill "$phases_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

"$sim" --stations 1,2 >"$scratch/sim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 50); do
    [ -s "$scratch/sim.out" ] && break
    sleep 0.1
done
port=$(head -n 1 "$scratch/sim.out")
[ -n "$port" ] || { echo "the simulator gave no port"; exit 1; }
run_host() { "$host" "$@" --port "$port" --timeout 200 --retries 1; }

# A device's string register that holds markup, written as a peer would.
run_host write W:4:500@2 '<script>alert(1)</script>' --type str:16 >/dev/null || exit 1

cat >"$scratch/tags.csv" <<'TAGS'
name,reference,type,order,scale,unit
level,W:4:10@1,,,0.1,m
flow,W:4:300@2,f32,CDAB,,m3/h
<b>bold</b>,W:4:20@1,,,,
label,W:4:500@2,str:16,,,
pump,X:0:4@1,,,,
absent,W:4:0@9,,,,
TAGS
run_host poll --tags "$scratch/tags.csv" --times 4 --interval 50 --report "$scratch/report.html" --quiet 2>/dev/null
[ $? -le 1 ] || { echo "poll failed"; exit 1; }
[ -s "$scratch/report.html" ] || { echo "no report written"; exit 1; }

# The same values, as the host reads them, for the DOM to show.
expected=$(run_host check --tags "$scratch/tags.csv" --format csv 2>/dev/null)

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$scratch/profile")
# Chromium's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
page="file://$scratch/report.html"
timeout 120 "$browser" "${flags[@]}" --dump-dom "$page" >"$scratch/dom.html" 2>"$scratch/browser.log" ||
    { echo "chromium --dump-dom failed"; cat "$scratch/browser.log"; exit 1; }
(cd "$scratch" && timeout 120 "$browser" "${flags[@]}" --window-size=1000,1400 --screenshot="$scratch/shot.png" "$page" \
    >>"$scratch/browser.log" 2>&1) || { echo "chromium --screenshot failed"; cat "$scratch/browser.log"; exit 1; }

python3 - "$scratch/dom.html" "$scratch/shot.png" "$expected" <<'PY'
import csv, io, struct, sys, zlib
from html.parser import HTMLParser

dom_path, shot_path, expected = sys.argv[1], sys.argv[2], sys.argv[3]
dom = open(dom_path, encoding='utf-8').read()

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.rows, self.cell, self.row, self.charts = [], [], None, None, 0
        self.in_tags = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if tag == 'table' and a.get('class') == 'tags': self.in_tags = True
        if self.in_tags and tag == 'tr' and 'tag' in (a.get('class') or '').split(): self.row = {}
        if self.row is not None and tag == 'td': self.cell = (a.get('class') or '', [])
        if tag == 'svg' and a.get('class') == 'trend': self.charts += 1
    def handle_endtag(self, tag):
        if tag == 'td' and self.cell is not None:
            self.row[self.cell[0]] = ''.join(self.cell[1]); self.cell = None
        if tag == 'tr' and self.row is not None: self.rows.append(self.row); self.row = None
        if tag == 'table': self.in_tags = False
    def handle_data(self, data):
        if self.cell is not None: self.cell[1].append(data)

p = Page()
p.feed(dom)
failures = []
def check(ok, what):
    if not ok: failures.append(what)

check('script' not in p.tags, 'the DOM holds a script element')
check('b' not in p.tags, 'a tag name became markup')
shown = {r.get('name'): r for r in p.rows}
rows = list(csv.DictReader(io.StringIO(expected)))
check(len(rows) == 6, 'check gave %d rows' % len(rows))
for r in rows:
    got = shown.get(r['name'])
    check(got is not None, 'tag %r is not in the page' % r['name'])
    if got is None: continue
    if r['failed'] == 'true':
        check(got.get('status status-failed') == 'failed', 'tag %r not shown as failed' % r['name'])
        check(r['cause'] in got.get('failure', ''), 'tag %r does not show its cause' % r['name'])
    else:
        check(got.get('value') == r['value'], 'tag %r shows %r, read %r' % (r['name'], got.get('value'), r['value']))
check(shown.get('label', {}).get('value') == '<script>alert(1)</script>', 'the string register is not shown as text')
# Numeric tags: all but the string.
check(p.charts == 5, '%d charts for 5 numeric tags' % p.charts)

# The screenshot: a PNG of more than one colour.
data = open(shot_path, 'rb').read()
check(data[:8] == b'\x89PNG\r\n\x1a\n', 'the screenshot is no PNG')
pos, idat, width, height, depth, kind = 8, b'', 0, 0, 0, 0
while pos < len(data):
    length, name = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if name == b'IHDR': width, height, depth, kind = struct.unpack('>IIBB', body[:10])
    if name == b'IDAT': idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
channels = {2: 3, 6: 4, 0: 1, 4: 2}.get(kind, 4)
stride = width * channels
colours = set()
# The filter byte of each scanline is skipped; filtered bytes still differ where the picture does.
for y in range(0, height, 7):
    line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
    for x in range(0, len(line) - channels, channels * 5):
        colours.add(line[x:x + channels])
    if len(colours) > 50: break
check(depth == 8 and width > 0 and height > 0, 'the screenshot is %dx%d at depth %d' % (width, height, depth))
check(len(colours) > 1, 'the screenshot is blank (one colour)')
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('report in chromium: %d tags, %d charts, %d colours seen' % (len(rows), p.charts, len(colours)))
PY
[ $? -eq 0 ] || exit 1

# Station 2 switched off, on and off again: simulators one after the other
# on one TCP port, the last serving station 1 alone until the poll is done.
tcp_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(
    for stations in 1,2 1 1,2; do
        "$sim" --tcp "127.0.0.1:$tcp_port" --stations "$stations" --map-size 500 --seconds 1.5 >/dev/null 2>&1
    done
    exec "$sim" --tcp "127.0.0.1:$tcp_port" --stations 1 --map-size 500 --seconds 60 >/dev/null 2>&1
) &
phases_pid=$!
cat >"$scratch/off.csv" <<'TAGS'
name,reference,type,order,scale,unit,chart
level,W:4:10@1,,,0.1,m,tank
flow,W:4:300@2,,,,m3/h,tank
pump,X:0:4@2,,,,,
missing,W:4:900@1,,,,,
TAGS
sleep 0.3
"$host" poll --tags "$scratch/off.csv" --port "tcp:127.0.0.1:$tcp_port" --timeout 100 --retries 1 --interval 100 \
    --times 80 --report "$scratch/off.html" --quiet 2>"$scratch/off.err"
[ $? -le 1 ] || { echo "the poll over TCP failed"; cat "$scratch/off.err"; exit 1; }
timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$scratch/off.html" >"$scratch/off-dom.html" 2>>"$scratch/browser.log" ||
    { echo "chromium --dump-dom failed"; exit 1; }

python3 - "$scratch/off-dom.html" "$scratch/off.err" <<'PY'
import re, sys
from html.parser import HTMLParser

dom = open(sys.argv[1], encoding='utf-8').read()
closing = open(sys.argv[2], encoding='utf-8').read()

class Rows(HTMLParser):
    """The rows of each table by its class, a row a dict of its cells by their class."""
    def __init__(self):
        super().__init__()
        self.tables, self.table, self.row, self.cell, self.paths, self.legends = {}, None, None, None, [], 0
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'table': self.table = self.tables.setdefault(a.get('class'), [])
        if tag == 'tr' and self.table is not None: self.row = {}
        if tag == 'td' and self.row is not None: self.cell = (a.get('class') or '', [])
        if tag == 'path': self.paths.append(a.get('class', ''))
        if tag == 'g' and a.get('class') == 'legend': self.legends += 1
    def handle_endtag(self, tag):
        if tag == 'td' and self.cell is not None:
            self.row[self.cell[0]] = ' '.join(''.join(self.cell[1]).split()); self.cell = None
        if tag == 'tr' and self.row is not None:
            if self.row: self.table.append(self.row)
            self.row = None
        if tag == 'table': self.table = None
    def handle_data(self, data):
        if self.cell is not None: self.cell[1].append(data)

p = Rows()
p.feed(dom)
failures = []
def check(ok, what):
    if not ok: failures.append(what)

stations = {r['number']: r for r in p.tables.get('stations', [])}
check(sorted(stations) == ['1', '2'], 'stations table rows: %r' % sorted(stations))
check(stations.get('1', {}).get('state') == 'answering', 'station 1: %r' % stations.get('1'))
silent = stations.get('2', {}).get('state', '')
check(re.match(r'silent since \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC[+-]\d\d:\d\d$', silent), 'station 2: %r' % silent)
events = [r.get('what', '') for r in p.tables.get('events', [])]
check(events.count('station 2 went silent') >= 2, 'station 2 went silent: %r' % events)
check('station 2 answered again' in events, 'station 2 answered again: %r' % events)
tags = {r['name']: r for r in p.tables.get('tags', [])}
for name in ('flow', 'pump'):
    value = tags.get(name, {}).get('value stale', '')
    check(re.search(r'stale, read \d{4}-\d\d-\d\d \d\d:\d\d:\d\d', value), 'tag %s not stale with a time: %r' % (name, tags.get(name)))
check('value stale' not in tags.get('level', {}), 'level, read this round, marked stale')
check('station 1 answers; this register may not exist on the device' in tags.get('missing', {}).get('failure', ''),
      'missing: %r' % tags.get('missing'))
# The tags' figures are the closing table's.
table = [line.split() for line in closing.splitlines()]
header = next((row for row in table if row[:3] == ['reference', 'station', 'reads']), None)
check(header is not None, 'no closing table')
for row in table:
    if header is None or len(row) < 5 or row[0] not in tags: continue
    cells = re.findall(r'<td class="count">(\d+)</td>', dom.split('>' + row[0] + '</td>', 1)[1].split('</tr>', 1)[0])
    check(cells == row[2:5], 'tag %s counts %r, closing table %r' % (row[0], cells, row[2:5]))
# The shared chart, the bit's steps, a time axis.
check(p.legends == 2, '%d legend entries for the shared chart' % p.legends)
check(any(c.startswith('step') for c in p.paths), 'no step trace for the bit: %r' % p.paths)
check(re.search(r'local time, UTC[+-]\d\d:\d\d', dom), 'no time axis')
check(not re.search(r'>round \d+<', dom), 'an axis in rounds')
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('station off and on: %d events, %d stations' % (len(events), len(stations)))
PY
