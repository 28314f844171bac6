#!/usr/bin/env python3
"""No compilation of the build holds the clone's own folder or the time it ran.

ccache (CCACHE_BASEDIR=<clone>) rewrites the paths a compiler option takes (an
include folder, the source, the object) relative to the build folder, so that a
fresh clone in another folder reuses the compilations of an earlier one. It
does not rewrite a macro's value: a compile definition holding the clone's
absolute path makes every compilation that gets it differ from clone to clone.
Tests find such paths at run time instead (qe_test_path, testsupport::buildPath).
A compilation that expands __TIME__ or __DATE__ (a header may) differs from
every earlier one and is never reused either: the compilations whose sources or
headers name them (as the build's dependency list gives them) are preprocessed
with the compiler's clock set to 1970 (SOURCE_DATE_EPOCH=0), which must not show.

Usage: clone_paths_test.py BUILD_DIR SOURCE_DIR [NINJA]
BUILD_DIR is a built CMake build tree with compile_commands.json; with NINJA
(its build tool) the time check runs too.
"""

import json
import os
import re
import shlex
import subprocess
import sys

TIME_MACRO = re.compile(rb'\b__(?:TIME|DATE|TIMESTAMP)__\b')
# __TIME__ and __DATE__ at SOURCE_DATE_EPOCH=0
EPOCH_TEXTS = ('"00:00:00"', '"Jan  1 1970"')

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


def dependencies(ninja, build):
    """{object file: [source and headers]} of every compilation the build has run."""
    listing = subprocess.run([ninja, '-C', build, '-t', 'deps'], capture_output=True, text=True, check=True).stdout
    result = {}
    current = None
    for line in listing.splitlines():
        if line and not line[0].isspace():
            current = result.setdefault(line.split(':', 1)[0], [])
        elif line.strip() and current is not None:
            current.append(line.strip())
    return result


def time_dependent(ninja, build, entries):
    """The sources whose compilation expands __TIME__ or __DATE__."""
    named = {}

    def names_time(path):
        if path not in named:
            try:
                with open(os.path.join(build, path), 'rb') as file:
                    named[path] = TIME_MACRO.search(file.read()) is not None
            except OSError:
                named[path] = False
        return named[path]

    commands = {}
    for entry in entries:
        words = shlex.split(entry['command'])
        commands[words[words.index('-o') + 1]] = (entry, words)
    found = []
    for output, headers in dependencies(ninja, build).items():
        if output not in commands or not any(names_time(header) for header in headers):
            continue
        entry, words = commands[output]
        preprocess = []
        skip_next = False
        for word in words:
            if skip_next:
                skip_next = False
            elif word in ('-o', '-MF', '-MT', '-MQ'):
                skip_next = True
            elif word not in ('-c', '-MD', '-MMD'):
                preprocess.append(word)
        run = subprocess.run(preprocess + ['-E'], cwd=entry['directory'], capture_output=True, text=True,
                             env=dict(os.environ, SOURCE_DATE_EPOCH='0'))
        if run.returncode != 0:
            found.append(f"{entry['file']}: the preprocessor failed: {run.stderr[-500:]}")
        elif any(text in run.stdout for text in EPOCH_TEXTS):
            found.append(entry['file'])
    return found


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, source = (os.path.realpath(folder) for folder in sys.argv[1:3])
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
    timed = time_dependent(sys.argv[3], build, entries) if len(sys.argv) == 4 else []
    if timed:
        print(f'{len(timed)} compilations expand __TIME__ or __DATE__, so that none is ever the same twice:')
        print('\n'.join(sorted(timed)))
    if faults or timed:
        sys.exit(1)
    print(f'{len(entries)} compilations, none holding {source} or {build} in a compile option'
          + (' or expanding __TIME__ or __DATE__' if len(sys.argv) == 4 else ''))


if __name__ == '__main__':
    main()
