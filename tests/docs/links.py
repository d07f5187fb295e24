#!/usr/bin/env python3
"""Every relative link between README.md and the Markdown files under doc/ leads somewhere: the file exists
and, for a link with #anchor, the file has a heading of that anchor (as GitHub names headings).
    links.py SOURCE_DIR
Exit status 1, naming each broken link with its file and line."""
import os
import re
import sys

LINK = re.compile(r'\[[^\]]*\]\(([^)\s]+)\)')
FENCE = re.compile(r'^\s*(```|~~~)')


def prose_lines(path):
    """(line number, text) of the lines outside fenced code blocks, inline code removed."""
    fenced = False
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                fenced = not fenced
                continue
            if not fenced:
                yield number, re.sub(r'`[^`]*`', '', line)


def anchors(path):
    """The anchors GitHub gives the headings of a file: lower case, punctuation dropped, spaces as hyphens,
    a repeated one numbered -1, -2, ..."""
    seen = {}
    found = set()
    for _, line in prose_lines(path):
        heading = re.match(r'^#{1,6}\s+(.*?)\s*#*\s*$', line)
        if not heading:
            continue
        slug = re.sub(r'[^\w\- ]', '', heading.group(1).strip().lower()).replace(' ', '-')
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        found.add(slug if count == 0 else f'{slug}-{count}')
    return found


def main():
    root = sys.argv[1]
    docs = [os.path.join(root, 'README.md')]
    doc_dir = os.path.join(root, 'doc')
    for folder, _, names in os.walk(doc_dir):
        docs += [os.path.join(folder, n) for n in sorted(names) if n.endswith('.md')]
    broken = []
    checked = 0
    for doc in docs:
        for number, line in prose_lines(doc):
            for target in LINK.findall(line):
                if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                    continue  # http:, mailto: and the like lead outside
                checked += 1
                path, _, anchor = target.partition('#')
                where = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
                name = f'{os.path.relpath(doc, root)}:{number}: {target}'
                if not os.path.exists(where):
                    broken.append(f'{name}: no file {os.path.relpath(where, root)}')
                elif anchor and (not where.endswith('.md') or anchor not in anchors(where)):
                    broken.append(f'{name}: no heading #{anchor} in {os.path.relpath(where, root)}')
    for line in broken:
        print(line)
    print(f'{checked} links in {len(docs)} files, {len(broken)} broken')
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
