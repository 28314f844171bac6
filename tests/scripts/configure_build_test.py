#!/usr/bin/env python3
"""The one configuration of the build folder (scripts/configure-build.sh) that run.sh and test.sh share.

A fixture project with a program and a test program is configured and built in a scratch folder with CMake and Ninja,
as run.sh (the program alone) and test.sh (everything) do, in either order: the second builds only what the first did
not. A build folder configured the way run.sh used to (CMake's default flags) is brought to the one configuration.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts')
SCRIPT = os.path.join(SCRIPTS, 'configure-build.sh')

PROJECT = '''cmake_minimum_required(VERSION 3.25)
project(fixture C)
add_executable(queltengine program.c)
add_executable(fixture_test test.c)
'''


class ConfigureBuild(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='configure-build-')
        self.addCleanup(shutil.rmtree, self.root)
        for name, text in (('CMakeLists.txt', PROJECT), ('program.c', 'int main(void) { return 0; }\n'),
                           ('test.c', 'int main(void) { return 1; }\n')):
            with open(os.path.join(self.root, name), 'w', encoding='utf-8') as out:
                out.write(text)

    def bash(self, command):
        """Runs the command in the fixture's root with configure-build.sh sourced; its output."""
        env = {key: value for key, value in os.environ.items() if not key.startswith('CCACHE_')}
        result = subprocess.run(['bash', '-c', 'set -euo pipefail; source "$1"; ' + command, 'bash', SCRIPT],
                                cwd=self.root, env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def build_as_run_sh(self):
        """run.sh's configure and build step: the sources it compiled."""
        return self.compiled(self.bash('configure_build "$PWD"; cmake --build build --target queltengine'))

    def build_as_test_sh(self):
        """test.sh's configure and build step: the sources it compiled."""
        return self.compiled(self.bash('configure_build "$PWD"; cmake --build build'))

    @staticmethod
    def compiled(output):
        return sorted(re.findall(r'Building C object \S*?(\w+\.c)\.o', output))

    def cache(self, key):
        with open(os.path.join(self.root, 'build', 'CMakeCache.txt'), encoding='utf-8') as cache:
            return re.search('^' + key + r':\w+=(.*)$', cache.read(), re.MULTILINE).group(1)

    def test_either_command_compiles_only_what_the_other_did_not(self):
        for first, second, compiled_first, compiled_second in (
                (self.build_as_run_sh, self.build_as_test_sh, ['program.c'], ['test.c']),
                (self.build_as_test_sh, self.build_as_run_sh, ['program.c', 'test.c'], [])):
            with self.subTest(first=first.__name__):
                shutil.rmtree(os.path.join(self.root, 'build'), ignore_errors=True)
                self.assertEqual(first(), compiled_first)
                self.assertEqual(second(), compiled_second)
                self.assertEqual(self.cache('CMAKE_C_FLAGS_RELWITHDEBINFO'), '-O2 -g1 -DNDEBUG')

    def test_a_folder_configured_otherwise_gets_the_one_configuration(self):
        # as run.sh used to configure it: CMake's default flags for the build type
        self.bash('cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null')
        self.assertNotEqual(self.cache('CMAKE_C_FLAGS_RELWITHDEBINFO'), '-O2 -g1 -DNDEBUG')
        self.assertEqual(self.build_as_run_sh(), ['program.c'])
        self.assertEqual(self.cache('CMAKE_C_FLAGS_RELWITHDEBINFO'), '-O2 -g1 -DNDEBUG')
        self.assertEqual(self.build_as_test_sh(), ['test.c'])

    def test_run_and_test_configure_through_it_alone(self):
        for name in ('run.sh', 'test.sh'):
            with self.subTest(script=name):
                with open(os.path.join(SCRIPTS, name), encoding='utf-8') as script:
                    text = script.read()
                self.assertIn('source scripts/configure-build.sh\nconfigure_build "$root"\n', text)
                self.assertNotRegex(text, r'cmake\s+(-S|-B|-G|-D)', 'no configure of its own')


if __name__ == '__main__':
    unittest.main()
