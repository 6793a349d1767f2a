#!/usr/bin/env python3
"""Copies C++ source folders, rewriting every non-ASCII byte of a plain narrow
literal as an octal escape of its GB18030 bytes, so that a compiler without
-fexec-charset=GB18030 gives the literals the bytes GCC gives them.

Usage: gbk-copy.py SOURCE_ROOT DEST_ROOT FOLDER...
Files whose copy would not change are left untouched (their time stamps stay);
copies whose source is gone are removed.
Prints the number of files written and removed and of literals rewritten."""
import os
import sys

SUFFIXES = ('.cpp', '.h', '.hpp', '.inc', '.txt', '.cmake')
PREFIX_CHARS = 'uUL8R'


def escape_literal(body):
    out = []
    for ch in body:
        if ord(ch) < 0x80:
            out.append(ch)
        else:
            out.extend('\\%03o' % b for b in ch.encode('gb18030'))
    return ''.join(out)


def rewrite(text, path):
    """Returns (new text, literals rewritten)."""
    out = []
    i, n, count = 0, len(text), 0
    while i < n:
        c = text[i]
        if c == '/' and text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(text[i:j]); i = j
        elif c == '/' and text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j]); i = j
        elif c in '"\'':
            # The prefix (u8, u, U, L, R and their mixes) is the identifier run before the quote.
            p = i
            while p > 0 and text[p - 1] in PREFIX_CHARS:
                p -= 1
            prefix = text[p:i]
            if p > 0 and (text[p - 1].isalnum() or text[p - 1] == '_'):
                prefix = ''  # part of a longer identifier: no literal prefix
            if c == '"' and prefix.endswith('R'):
                m = text.index('(', i)
                delim = ')' + text[i + 1:m] + '"'
                j = text.index(delim, m) + len(delim)
                body = text[i:j]
                if any(ord(ch) >= 0x80 for ch in body) and prefix == 'R':
                    sys.exit('%s: non-ASCII narrow raw literal' % path)
                out.append(body); i = j
                continue
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == '\\':
                    j += 1
                elif text[j] == '\n':
                    break
                j += 1
            body = text[i:j + 1]
            if prefix == '' and any(ord(ch) >= 0x80 for ch in body):
                if c == '\'':
                    sys.exit('%s: non-ASCII character literal' % path)
                body = escape_literal(body)
                count += 1
            out.append(body); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out), count


def main():
    src, dst = sys.argv[1], sys.argv[2]
    written = literals = removed = 0
    for folder in sys.argv[3:]:
        # A source that was moved or deleted leaves no copy behind to be compiled.
        for root, dirs, files in os.walk(os.path.join(dst, folder)):
            for name in files:
                target = os.path.join(root, name)
                if name.endswith(SUFFIXES) and not os.path.exists(
                        os.path.join(src, os.path.relpath(target, dst))):
                    os.remove(target)
                    removed += 1
        for root, dirs, files in os.walk(os.path.join(src, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                if name.endswith(('.cpp', '.h', '.hpp', '.inc')):
                    text, count = rewrite(text, path)
                    literals += count
                else:
                    # Folders a list names by the source root come from the copy too.
                    text = text.replace('${CMAKE_SOURCE_DIR}', '${M63_COPY_ROOT}')
                target = os.path.join(dst, os.path.relpath(path, src))
                try:
                    with open(target, encoding='utf-8') as f:
                        if f.read() == text:
                            continue
                except OSError:
                    pass
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, 'w', encoding='utf-8') as f:
                    f.write(text)
                written += 1
    print('%d files written, %d removed, %d literals rewritten' % (written, removed, literals))


if __name__ == '__main__':
    main()
