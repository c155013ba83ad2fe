#!/usr/bin/env python3
"""The include walls of one product folder: its files include one another without a circle;
it includes other folders by their path from the top ("host/Session.h"), and only folders
its targets link, directly or through others (the floors below it); no circle of folders
includes one another through it. Fails naming what breaks a wall, else prints the folders
it includes and its units (X.h with X.cpp) as a tree from the top down.
Usage: include_tree.py ROOT LINKS FOLDER, where LINKS (written by the build) has a line
"folder F" for each product folder and "link F G" for each target of F linking one of G."""
import pathlib, re, sys
root, links_file, folder = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
folders, links = set(), {}
for line in open(links_file):
    word = line.split()
    if word[0] == 'folder': folders.add(word[1])
    elif word[1] != word[2]: links.setdefault(word[1], set()).add(word[2])

def sources(f):
    return [p for p in sorted((root / f).iterdir()) if p.suffix in ('.h', '.cpp')]

def includes(p):
    return re.findall(r'^\s*#\s*include\s+"([^"]+)"', p.read_text(), re.M)

def reach(f):
    seen, todo = set(), [f]
    while todo:
        for g in links.get(todo.pop(), ()):
            if g not in seen: seen.add(g); todo.append(g)
    return seen

failed = False
# Other folders: only the floors below, each named from the top.
below = reach(folder)
uses_folders = {}
for g in sorted(folders):
    uses_folders[g] = {str(pathlib.PurePosixPath(i).parent) for p in sources(g) for i in includes(p)
                       if '/' in i} - {g}
for p in sources(folder):
    for i in includes(p):
        g = str(pathlib.PurePosixPath(i).parent)
        if '/' not in i or g == folder: continue
        if g not in folders:
            print(f'{p.relative_to(root)} includes "{i}": {g} is no product folder'); failed = True
        elif g not in below:
            print(f'{p.relative_to(root)} includes "{i}", but {folder} links nothing of {g}: '
                  'an arrow against the floors'); failed = True

# No circle of folders through this one.
def circle_through(start):
    path, state = [], {}
    def visit(f):
        if f == start and path: return path + [f]
        if state.get(f): return None
        state[f] = True
        path.append(f)
        for g in sorted(uses_folders.get(f, ())):
            found = visit(g)
            if found: return found
        path.pop()
        return None
    return visit(start)
found = circle_through(folder)
if found:
    print('folder circle:', ' -> '.join(found)); failed = True

# Its files: no circle of headers including one another.
names = {p.name for p in sources(folder)}
file_uses = {p.name: {i for i in includes(p) if i in names and i != p.name} for p in sources(folder)}
state = {}
def visit(f, path):
    global failed
    if state.get(f) == 'open':
        print('circle:', ' -> '.join(path[path.index(f):] + [f])); failed = True; return
    if state.get(f) == 'done': return
    state[f] = 'open'
    for g in sorted(file_uses[f]): visit(g, path + [f])
    state[f] = 'done'
for f in sorted(names): visit(f, [])
if failed: sys.exit(1)

# Its units (X.h with X.cpp) as a tree from the top down.
units = {p.stem for p in sources(folder)}
uses = {u: set().union(*(({f[:-2] for f in file_uses[n]} - {u}) for n in (u + '.h', u + '.cpp') if n in file_uses))
        for u in units}
print(folder, 'includes', ', '.join(sorted(uses_folders[folder])) or 'no other folder')
def show(u, depth, seen):
    print('  ' * depth + u + (' ...' if u in seen and uses[u] else ''))
    if u in seen: return
    seen.add(u)
    for v in sorted(uses[u]): show(v, depth + 1, seen)
seen = set()
for r in sorted(u for u in units if not any(u in vs for vs in uses.values())): show(r, 0, seen)
print('no circle among', len(names), 'files')
