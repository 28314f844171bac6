#!/usr/bin/env python3
"""The layering check run against a small CMake project of three libraries.

Libraries: a; b links a publicly; c links b privately. A test binary b_test
links b. Each case writes the fixture, configures it and runs the check.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layering.py')

BASE = {
    'CMakeLists.txt': 'cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES CXX)\n'
                      'set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\nadd_subdirectory(src)\nadd_subdirectory(tests)\n',
    'src/CMakeLists.txt': 'add_subdirectory(a)\nadd_subdirectory(b)\nadd_subdirectory(c)\n',
    'src/a/CMakeLists.txt': 'add_library(a STATIC a.cpp)\ntarget_include_directories(a PUBLIC ${PROJECT_SOURCE_DIR}/src)\n',
    'src/a/a.h': '#pragma once\n',
    'src/a/a.cpp': '#include "a.h"\n',
    'src/b/CMakeLists.txt': 'add_library(b STATIC b.cpp)\ntarget_link_libraries(b PUBLIC a)\n',
    'src/b/b.h': '#pragma once\n#include "a/a.h"\n',
    'src/b/b.cpp': '#include "b.h"\n',
    'src/c/CMakeLists.txt': 'add_library(c STATIC c.cpp)\ntarget_link_libraries(c PRIVATE b)\n',
    'src/c/c.h': '#pragma once\n',
    'src/c/c.cpp': '#include "c.h"\n#include "b/b.h"\n#include "a/a.h"\n#include <vector>\n',
    'tests/CMakeLists.txt': 'add_executable(b_test b_test.cpp)\ntarget_link_libraries(b_test PRIVATE b)\n',
    'tests/b_test.cpp': '#include "b/b.h"\nint main() { return 0; }\n',
}


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='layering-')
        self.addCleanup(shutil.rmtree, self.root)
        self.write(BASE)

    def write(self, files):
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as out:
                out.write(text)

    def check(self, allow=''):
        build = os.path.join(self.root, 'build')
        configure = subprocess.run(['cmake', '-S', self.root, '-B', build, '-G', 'Ninja'], capture_output=True, text=True)
        self.assertEqual(configure.returncode, 0, configure.stdout + configure.stderr)
        allow_list = os.path.join(self.root, 'allow.txt')
        with open(allow_list, 'w') as out:
            out.write(allow)
        run = subprocess.run([sys.executable, CHECK, '--source', self.root, '--allow-list', allow_list, build],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def test_passes_when_includes_follow_links_and_public_links_carry_over(self):
        code, out = self.check()
        self.assertEqual(code, 0, out)
        self.assertIn('libraries acyclic', out)

    def test_back_include_is_an_unlinked_include_and_a_cycle(self):
        self.write({'src/a/a.cpp': '#include "a.h"\n#include "b/b.h"\n'})
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn('src/a/a.cpp: includes src/b/b.h, but library a does not link b', out)
        self.assertIn('libraries form a cycle: a <-> b', out)

    def test_private_links_do_not_carry_over(self):
        self.write({
            'src/CMakeLists.txt': BASE['src/CMakeLists.txt'] + 'add_subdirectory(d)\n',
            'src/d/CMakeLists.txt': 'add_library(d STATIC d.cpp)\ntarget_link_libraries(d PUBLIC c)\n',
            'src/d/d.cpp': '#include "c/c.h"\n#include "b/b.h"\n',
        })
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn('src/d/d.cpp: includes src/b/b.h, but library d does not link b', out)
        self.assertNotIn('c/c.h,', out)

    def test_a_test_includes_only_what_its_binary_links(self):
        self.write({'tests/b_test.cpp': '#include "b/b.h"\n#include "c/c.h"\nint main() { return 0; }\n'})
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn('tests/b_test.cpp: includes src/c/c.h, but b_test does not link c', out)

    def test_link_cycle(self):
        self.write({'src/a/CMakeLists.txt': BASE['src/a/CMakeLists.txt'] + 'target_link_libraries(a PRIVATE c)\n'})
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn('libraries form a cycle: a <-> b <-> c', out)
        self.assertIn('a links c (private)', out)

    def test_allow_list_tolerates_listed_faults_and_fails_on_stale_lines(self):
        self.write({'src/a/a.cpp': '#include "a.h"\n#include "b/b.h"\n'})
        code, out = self.check('# known\ninclude src/a/a.cpp src/b/b.h\n')
        self.assertEqual(code, 0, out)
        code, out = self.check('include src/a/a.cpp src/b/b.h\ninclude src/c/c.cpp src/a/a.h\nlink b a\n')
        self.assertEqual(code, 1, out)
        self.assertIn('"include src/c/c.cpp src/a/a.h" is no longer needed; remove it', out)
        self.assertNotIn('"link b a" is no longer needed', out)
        self.assertNotIn('"include src/a/a.cpp src/b/b.h" is no longer needed', out)

    def test_malformed_allow_list_line_names_the_line(self):
        code, out = self.check('include src/a/a.cpp\n')
        self.assertNotEqual(code, 0)
        self.assertIn('allow.txt:1: expected', out)


if __name__ == '__main__':
    unittest.main()
