#!/usr/bin/env python3
"""Doxygen's input filter for the tree's headers: the plain // comments become
the reference's text, with no change to the headers themselves.

  - the comment block that opens a file describes the file (@file);
  - a comment block right above a declaration documents it (///);
  - a comment after a declaration on its line documents it (///<);
  - other comments (above a closing brace, a blank line, a preprocessor line or
    an access label) stay plain comments.
Doxygen's special characters in the comments' text are escaped, outside
`code spans`, so that the text reads as written.
  tools/doxygen_filter.py HEADER      (the filtered header on standard output)
"""
import re
import sys

SPECIAL = re.compile(r'([\\@<>&#%$])')
COMMENT = re.compile(r'^(\s*)//(?!/)\s?(.*)$')
# "Slot 7.  Creates ..." -> "Slot 7: Creates ...", so that the brief
# description (the first sentence) says what the slot does.
SLOT = re.compile(r'^(Slots? [0-9][0-9, and-]*(?: ?\([^)]*\))?)\.\s+(?=\S)')
TRAILING = re.compile(r'^(\s*\S.*?[;,])(\s+)//(?!/)\s?(.*)$')


def escape(text):
    parts = text.split('`')
    if len(parts) % 2 == 0:  # an unpaired backtick: no code spans
        parts = [text.replace('`', "'")]
    return ''.join('`' + p + '`' if i % 2 else SPECIAL.sub(r'\\\1', p) for i, p in enumerate(parts)).rstrip()


def documents(line):
    """Whether a comment block above `line` may document it."""
    s = line.strip()
    if not s or s.startswith('#') or s.startswith('}') or s.startswith('//'):
        return False
    return not re.match(r'^(public|private|protected)\s*:', s)


def filter_header(lines):
    out = []
    i = 0
    n = len(lines)
    # The file's own comment.
    if n and COMMENT.match(lines[0]):
        out.append('/// @file')
        while i < n and COMMENT.match(lines[i]):
            out.append('/// ' + escape(COMMENT.match(lines[i]).group(2)))
            i += 1
    while i < n:
        m = COMMENT.match(lines[i])
        if m:
            j = i
            while j < n and COMMENT.match(lines[j]):
                j += 1
            doc = j < n and documents(lines[j])
            for k in range(i, j):
                c = COMMENT.match(lines[k])
                text = SLOT.sub(r'\1: ', c.group(2))
                out.append(c.group(1) + '/// ' + escape(text) if doc else lines[k])
            i = j
            continue
        t = TRAILING.match(lines[i])
        if t and '"' not in t.group(1):
            out.append(t.group(1) + t.group(2) + '///< ' + escape(t.group(3)))
        else:
            out.append(lines[i])
        i += 1
    return out


def main():
    with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    sys.stdout.write('\n'.join(filter_header(lines)))


if __name__ == '__main__':
    main()
