#!/usr/bin/env bash
# The HTML report of a poll in a real browser: headless Chromium renders the
# page; its DOM names every tag with its value, holds one trend chart per
# numeric tag, shows markup from a tag name and a string register as text and
# has no script element; a screenshot of it is not blank.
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
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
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
