#!/usr/bin/env python3
"""Checks the GBK copy of the fuzz build against GCC: every translation unit whose
source or included header the copy rewrote is compiled twice with GCC and
-fexec-charset=GB18030 (at -O0), from the sources and from the copy, and the objects
must be byte-identical.

Usage: check-gbk-copy.py GCC_BUILD_DIR COPY_ROOT
GCC_BUILD_DIR is a configured GCC build (its compile_commands.json is used);
COPY_ROOT is the copy (build-fuzz/gbk)."""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def main():
    build, copy = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    commands = json.load(open(os.path.join(build, 'compile_commands.json')))
    changed_headers = set()
    for folder, _, files in os.walk(copy):
        for name in files:
            rel = os.path.relpath(os.path.join(folder, name), copy)
            if name.endswith('.h') and open(os.path.join(root, rel), 'rb').read() != \
                    open(os.path.join(copy, rel), 'rb').read():
                changed_headers.add(name)
    units = []
    for entry in commands:
        source = os.path.abspath(os.path.join(entry['directory'], entry['file']))
        rel = os.path.relpath(source, root)
        copied = os.path.join(copy, rel)
        if rel.startswith('..') or not os.path.exists(copied) or rel.startswith('fuzz/'):
            continue
        text = open(source, encoding='utf-8').read()
        includes = set(os.path.basename(i) for i in re.findall(r'#include "([^"]+)"', text))
        if open(copied, encoding='utf-8').read() != text or includes & changed_headers:
            units.append((entry, source, copied))

    def compile_both(unit):
        entry, source, copied = unit
        args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
        out = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ('-MT', '-MF', '-o'):
                skip = True
                continue
            if a in ('-MD', '-g') or a.startswith('-O') or a == entry['file'] or os.path.abspath(
                    os.path.join(entry['directory'], a)) == source:
                continue
            out.append(a)
        out.append('-O0')  # the bytes of literals do not depend on optimisation
        with tempfile.TemporaryDirectory() as tmp:
            a_obj, b_obj = os.path.join(tmp, 'a.o'), os.path.join(tmp, 'b.o')
            copied_args = [a.replace('-I' + root, '-I' + copy) if a.startswith('-I' + root + '/')
                           else a for a in out]
            copied_args = [('-I' + os.path.join(copy, os.path.relpath(os.path.join(entry['directory'], a[2:]), root)))
                           if a.startswith('-I') and not os.path.isabs(a[2:]) else a for a in copied_args]
            subprocess.run(out + ['-c', source, '-o', a_obj], cwd=entry['directory'], check=True)
            subprocess.run(copied_args + ['-ffile-prefix-map=%s=%s' % (copy, root), '-c', copied,
                                          '-o', b_obj], cwd=entry['directory'], check=True)
            same = open(a_obj, 'rb').read() == open(b_obj, 'rb').read()
        return os.path.relpath(source, root), same

    jobs = int(os.environ.get('JOBS', '2'))
    with ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(compile_both, units))
    bad = [name for name, same in results if not same]
    for name in bad:
        print('differs: %s' % name)
    print('%d translation units compared, %d differ' % (len(results), len(bad)))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
