#!/usr/bin/env python3
"""Keeps the library graph acyclic and every #include backed by a link.

Each folder of src/ with a CMakeLists.txt is one library; its link list
(target_link_libraries, read from `cmake --graphviz`) is the list of folders
its files may include. The check fails when

  - a file includes a header of another folder whose library its own library
    does not link, directly or through a public dependency (tests and
    benchmarks: their binary's links), or
  - our libraries form a cycle, through links or through includes.

Lines of the allow-list (scripts/layering-allowlist.txt) tolerate known faults
while they are being mended; an entry that no longer tolerates a fault fails
the check too, so the list only shrinks:

  include <file> <included header>     both relative to the clone
  link <library> <library>             a link edge left out of the cycle search

Usage: check-layering.py [--source DIR] [--allow-list FILE] BUILD_DIR
BUILD_DIR is a configured CMake build tree (with compile_commands.json).
"""

import argparse
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
TARGET_RE = re.compile(r'^\s*(?:qe_add_library|qe_add_globbed_library|add_library|add_executable)\(\s*([A-Za-z0-9_.+-]+)',
                       re.MULTILINE)
NODE_RE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE_RE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"(?:\s*\[\s*style\s*=\s*(\w+)\s*\])?')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp')
OBJECT_RE = re.compile(r'(?:^|\s)-o\s+\S*?CMakeFiles/([^/\s]+)\.dir/')


def read_graph(source, build):
    """Link edges between targets: {target: [(dependency, style)]}.

    Style is "public" (solid), "private" (dotted) or "interface" (dashed)."""
    out_dir = os.path.join(build, 'layering')
    os.makedirs(out_dir, exist_ok=True)
    # cmake reads its graphviz options from the top of the build tree.
    with open(os.path.join(build, 'CMakeGraphVizOptions.cmake'), 'w') as options:
        options.write('set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\n'
                      'set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n'
                      'set(GRAPHVIZ_EXTERNAL_LIBS FALSE)\n')
    dot = os.path.join(out_dir, 'targets.dot')
    run = subprocess.run(['cmake', '--graphviz=' + dot, build], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit('layering: cmake --graphviz failed:\n' + run.stdout + run.stderr)
    names = {}
    edges = defaultdict(list)
    styles = {None: 'public', 'solid': 'public', 'dotted': 'private', 'dashed': 'interface'}
    with open(dot) as graph:
        for line in graph:
            if line.lstrip().startswith('legendNode'):
                continue
            node = NODE_RE.match(line)
            if node:
                names[node.group(1)] = node.group(2)
                continue
            edge = EDGE_RE.match(line)
            if edge:
                edges[edge.group(1)].append((edge.group(2), styles[edge.group(3)]))
    return {names[a]: [(names[b], style) for b, style in deps] for a, deps in edges.items()} | {
        name: [] for node, name in names.items() if node not in edges}


def folder_libraries(source):
    """{folder relative to src: the first target its CMakeLists.txt defines}."""
    libraries = {}
    src = os.path.join(source, 'src')
    for folder, _, files in os.walk(src):
        if 'CMakeLists.txt' not in files:
            continue
        with open(os.path.join(folder, 'CMakeLists.txt')) as cmake:
            text = re.sub(r'#.*', '', cmake.read())
        found = TARGET_RE.findall(text)
        if found:
            libraries[os.path.relpath(folder, src).replace(os.sep, '/').removeprefix('.')] = found[0]
    return libraries


def library_of(path, libraries):
    """The library owning a file under src/ (path relative to src)."""
    folder = os.path.dirname(path)
    while True:
        if folder in libraries:
            return libraries[folder]
        if not folder:
            return None
        folder = os.path.dirname(folder)


def reachable(target, graph):
    """Targets whose headers `target` may include: its direct links and, from
    each of those, their public and interface links."""
    seen = {target}
    stack = [dep for dep, _ in graph.get(target, [])]
    while stack:
        dep = stack.pop()
        if dep in seen:
            continue
        seen.add(dep)
        stack.extend(d for d, style in graph.get(dep, []) if style != 'private')
    return seen


def test_targets(source, build):
    """{test or benchmark file relative to the clone: {targets compiling it or its folder}}."""
    by_file = defaultdict(set)
    by_folder = defaultdict(set)
    with open(os.path.join(build, 'compile_commands.json')) as commands:
        for entry in json.load(commands):
            path = os.path.relpath(os.path.join(entry['directory'], entry['file']), source)
            if not path.startswith(('tests' + os.sep, 'bench' + os.sep)):
                continue
            found = OBJECT_RE.search(entry.get('command') or ' '.join(entry.get('arguments', [])))
            if found:
                by_file[path].add(found.group(1))
                by_folder[os.path.dirname(path)].add(found.group(1))
    return by_file, by_folder


def includes(source, top):
    """Yields (file, header) for each #include resolving to a file under src/."""
    for folder, _, files in os.walk(os.path.join(source, top)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, errors='replace') as text:
                for line in text:
                    found = INCLUDE_RE.match(line)
                    if not found:
                        continue
                    candidates = [os.path.join(folder, found.group(2))] if found.group(1) == '"' else []
                    candidates += [os.path.join(source, 'src', found.group(2)), os.path.join(source, 'tests', found.group(2))]
                    for candidate in candidates:
                        if os.path.isfile(candidate):
                            yield os.path.relpath(path, source), os.path.relpath(os.path.normpath(candidate), source)
                            break


def read_allow_list(path):
    allowed = set()
    if not os.path.exists(path):
        return allowed
    with open(path) as lines:
        for number, line in enumerate(lines, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if len(words) != 3 or words[0] not in ('include', 'link'):
                sys.exit(f'{path}:{number}: expected "include <file> <header>" or "link <library> <library>"')
            allowed.add(tuple(words))
    return allowed


def strongly_connected(nodes, edges):
    """Tarjan's components of more than one node, each sorted."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(edges.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return components


def check(source, build, allow_list_path):
    graph = read_graph(source, build)
    libraries = folder_libraries(source)
    ours = set(libraries.values())
    allowed = read_allow_list(allow_list_path)
    used = set()
    errors = []

    # The "uses" graph between our libraries: links, then includes. An allowed
    # line leaves its edge out of the cycle search; it counts as used while its
    # include is unlinked or its edge lies on a cycle of the full graph.
    uses = defaultdict(dict)  # library -> {library: [why]}, allowed lines left out
    full = defaultdict(set)   # every edge
    allowed_edges = []        # (entry, from, to, unlinked)
    for library in ours:
        for dep, style in graph.get(library, []):
            if dep in ours and dep != library:
                full[library].add(dep)
                if ('link', library, dep) in allowed:
                    allowed_edges.append((('link', library, dep), library, dep, False))
                    continue
                uses[library].setdefault(dep, []).append(f'{library} links {dep} ({style})')

    reach = {}
    for path, header in includes(source, 'src'):
        if not header.startswith('src' + os.sep):
            continue
        own = library_of(os.path.relpath(path, 'src'), libraries)
        other = library_of(os.path.relpath(header, 'src'), libraries)
        if own is None or other is None or own == other:
            continue
        full[own].add(other)
        unlinked = other not in reach.setdefault(own, reachable(own, graph))
        entry = ('include', path, header)
        if entry in allowed:
            allowed_edges.append((entry, own, other, unlinked))
            continue
        uses[own].setdefault(other, []).append(f'{path} includes {header}')
        if unlinked:
            errors.append(f'{path}: includes {header}, but library {own} does not link {other}')

    by_file, by_folder = test_targets(source, build)
    for path, header in [*includes(source, 'tests'), *includes(source, 'bench')]:
        if not header.startswith('src' + os.sep):
            continue
        other = library_of(os.path.relpath(header, 'src'), libraries)
        targets = by_file.get(path) or by_folder.get(os.path.dirname(path), set())
        if other is None or not targets:
            continue
        if any(other in reach.setdefault(t, reachable(t, graph)) for t in targets):
            continue
        entry = ('include', path, header)
        if entry in allowed:
            used.add(entry)
            continue
        errors.append(f'{path}: includes {header}, but {" / ".join(sorted(targets))} does not link {other}')

    component_of = {}
    for component in strongly_connected(ours, full):
        component_of.update((member, tuple(component)) for member in component)
    for entry, a, b, unlinked in allowed_edges:
        if unlinked or (a in component_of and component_of.get(b) == component_of[a]):
            used.add(entry)

    for component in strongly_connected(ours, uses):
        members = set(component)
        why = [f'    {reason}' for a in component for b in sorted(uses[a]) if b in members for reason in uses[a][b]]
        errors.append('libraries form a cycle: ' + ' <-> '.join(component) + '\n' + '\n'.join(why))

    for entry in sorted(allowed - used):
        errors.append(f'{os.path.relpath(allow_list_path, source)}: "{" ".join(entry)}" is no longer needed; remove it')
    return errors


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build', help='a configured CMake build tree')
    parser.add_argument('--source', default=root, help='the clone (default: this script\'s)')
    parser.add_argument('--allow-list', help='default: <source>/scripts/layering-allowlist.txt')
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    allow_list = os.path.abspath(args.allow_list or os.path.join(source, 'scripts', 'layering-allowlist.txt'))
    errors = check(source, os.path.abspath(args.build), allow_list)
    for error in errors:
        print('layering: ' + error)
    if errors:
        print(f'layering: {len(errors)} fault(s)')
        return 1
    print('layering: libraries acyclic, every include backed by a link')
    return 0


if __name__ == '__main__':
    sys.exit(main())
