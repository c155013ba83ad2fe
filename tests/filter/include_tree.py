#!/usr/bin/env python3
"""The units of a folder (X.h with X.cpp) and their direct includes of one another: fails
naming the circle when there is one, else prints the units as a tree from the top down.
Usage: include_tree.py FOLDER"""
import pathlib, re, sys
folder = pathlib.Path(sys.argv[1])
units = {p.stem for p in folder.iterdir() if p.suffix in ('.h', '.cpp')}
uses = {u: set() for u in units}
for p in folder.iterdir():
    if p.suffix not in ('.h', '.cpp'): continue
    for m in re.finditer(r'^#include "([^"/]+)\.h"', p.read_text(), re.M):
        if m.group(1) in units and m.group(1) != p.stem: uses[p.stem].add(m.group(1))
state = {}
def visit(u, path):
    if state.get(u) == 'open': print('circle:', ' -> '.join(path[path.index(u):] + [u])); sys.exit(1)
    if state.get(u) == 'done': return
    state[u] = 'open'
    for v in sorted(uses[u]): visit(v, path + [u])
    state[u] = 'done'
for u in sorted(units): visit(u, [])
def show(u, depth, seen):
    print('  ' * depth + u + (' ...' if u in seen and uses[u] else ''))
    if u in seen: return
    seen.add(u)
    for v in sorted(uses[u]): show(v, depth + 1, seen)
seen = set()
for root in sorted(u for u in units if not any(u in vs for vs in uses.values())): show(root, 0, seen)
print('no circle among', len(units), 'units')
