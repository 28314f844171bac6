#!/usr/bin/env python3
"""No compilation of the build holds the clone's own folder.

ccache (CCACHE_BASEDIR=<clone>) rewrites the paths a compiler option takes (an
include folder, the source, the object) relative to the build folder, so that a
fresh clone in another folder reuses the compilations of an earlier one. It
does not rewrite a macro's value: a compile definition holding the clone's
absolute path makes every compilation that gets it differ from clone to clone.
Tests find such paths at run time instead (qe_test_path, testsupport::buildPath).

Usage: clone_paths_test.py BUILD_DIR SOURCE_DIR
BUILD_DIR is a configured CMake build tree with compile_commands.json.
"""

import json
import os
import shlex
import sys

# Options whose argument is a path, as a separate word or joined to the option.
PATH_OPTIONS = ('-I', '-isystem', '-iquote', '-idirafter', '-include', '-imacros', '-o', '-MF', '-MT', '-MQ', '-c')


def clone_paths(command, source_file, folders):
    """The words of one compile command that hold one of the folders other than as a path argument."""
    words = shlex.split(command)[1:]
    found = []
    skip_next = False
    for word in words:
        if skip_next:
            skip_next = False
            continue
        if word in PATH_OPTIONS:
            skip_next = True
            continue
        if word == source_file or any(word.startswith(option) and word != option for option in PATH_OPTIONS[:-1]):
            continue
        if any(folder in word for folder in folders):
            found.append(word)
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, source = (os.path.realpath(folder) for folder in sys.argv[1:])
    with open(os.path.join(build, 'compile_commands.json')) as commands:
        entries = json.load(commands)
    folders = {build, source, os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])}
    faults = []
    for entry in entries:
        for word in clone_paths(entry['command'], entry['file'], folders):
            faults.append(f"{os.path.relpath(entry['file'], source)}: {word}")
    if faults:
        print(f'{len(faults)} compile options of {len(entries)} compilations hold the clone\'s folder; '
              'give such paths to the code at run time (qe_test_path and testsupport::buildPath for tests):')
        print('\n'.join(sorted(set(faults))))
        sys.exit(1)
    print(f'{len(entries)} compilations, none holding {source} or {build} in a compile option')


if __name__ == '__main__':
    main()
