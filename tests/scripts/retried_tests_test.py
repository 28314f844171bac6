#!/usr/bin/env python3
"""The list of retried tests of scripts/retried-tests.sh, read from a real ctest run.

The fixture project has a test that fails on its first run only, one that
always passes, one that always fails and one that runs past its timeout; ctest
runs them as scripts/test.sh does, with --repeat until-pass:2 and
--output-on-failure.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'retried-tests.sh')

PROJECT = '''cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
enable_testing()
add_test(NAME Flaky.FailsOnce COMMAND sh -c "echo 'Test #9: Fake.Line ...***Failed'; [ -e once ] || { touch once; exit 1; }")
add_test(NAME Steady.Passes COMMAND true)
add_test(NAME Broken.AlwaysFails COMMAND false)
add_test(NAME Broken.Hangs COMMAND sleep 30)
set_tests_properties(Broken.Hangs PROPERTIES TIMEOUT 1)
'''


class RetriedTests(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='retried-')
        self.addCleanup(shutil.rmtree, self.root)
        with open(os.path.join(self.root, 'CMakeLists.txt'), 'w') as out:
            out.write(PROJECT)
        build = os.path.join(self.root, 'build')
        configure = subprocess.run(['cmake', '-S', self.root, '-B', build], capture_output=True, text=True)
        self.assertEqual(configure.returncode, 0, configure.stdout + configure.stderr)
        self.build = build

    def retried(self, ctest_output):
        log = os.path.join(self.root, 'ctest.log')
        with open(log, 'w') as out:
            out.write(ctest_output)
        run = subprocess.run(['bash', SCRIPT, log], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout

    def test_lists_only_the_test_that_passed_on_its_second_run(self):
        ctest = subprocess.run(['ctest', '--test-dir', self.build, '--output-on-failure', '--repeat', 'until-pass:2',
                                '-j', '2'], capture_output=True, text=True)
        self.assertNotEqual(ctest.returncode, 0, 'two tests never pass')
        out = self.retried(ctest.stdout)
        self.assertIn('1 failed once and passed on the second run; each is a fault to find', out)
        self.assertIn('  Flaky.FailsOnce\n', out)
        for name in ('Steady.Passes', 'Broken.AlwaysFails', 'Broken.Hangs', 'Fake.Line'):
            self.assertNotIn(name, out)

    def test_says_so_when_every_test_passed_at_once(self):
        open(os.path.join(self.build, 'once'), 'w').close()
        ctest = subprocess.run(['ctest', '--test-dir', self.build, '--repeat', 'until-pass:2', '-R', 'Flaky|Steady'],
                               capture_output=True, text=True)
        self.assertEqual(ctest.returncode, 0, ctest.stdout)
        self.assertEqual(self.retried(ctest.stdout), 'retried tests: none; every test passed on its first run\n')


if __name__ == '__main__':
    unittest.main()
