#!/usr/bin/env python3
"""run.sh's choice of OpenAL Soft's null backend (scripts/audio-backend.sh).

Sourced into bash with a home folder, config folders and a runtime folder of
the test's own; the sound devices and /etc/openal are the machine's, so the
cases that expect silence are skipped on a machine that has a sound device or
a system-wide backend choice.
"""

import glob
import os
import re
import shutil
import socket
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'audio-backend.sh')
LINE = "run.sh: no sound device found; playing silent through OpenAL Soft's null backend (ALSOFT_DRIVERS=null)\n"


def machine_has_sound():
    for node in glob.glob('/dev/snd/pcmC*D*p') + ['/dev/dsp']:
        if os.access(node, os.R_OK | os.W_OK):
            return True
    try:
        with open('/etc/openal/alsoft.conf', encoding='utf-8', errors='replace') as config:
            return re.search(r'^\s*drivers\s*=\s*[^\s#]', config.read(), re.MULTILINE) is not None
    except OSError:
        return False


class AudioBackend(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix='audio-backend-')
        self.addCleanup(shutil.rmtree, self.top)
        self.runs = 0

    def choose(self, environment=None, files=None, sockets=()):
        """ALSOFT_DRIVERS after choose_audio_backend (None: unset) and what it printed, in a machine of its own."""
        self.runs += 1
        self.root = os.path.join(self.top, str(self.runs))
        self.home = os.path.join(self.root, 'home')
        self.runtime = os.path.join(self.root, 'run')
        self.program = os.path.join(self.root, 'program')
        for folder in (self.home, self.runtime, self.program, os.path.join(self.root, 'xdg')):
            os.makedirs(folder)
        for path, text in (files or {}).items():
            path = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as out:
                out.write(text)
        listeners = []
        for path in sockets:
            path = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(path)
            listeners.append(listener)
        env = {key: value for key, value in os.environ.items()
               if key not in ('ALSOFT_DRIVERS', 'ALSOFT_CONF', 'PULSE_SERVER', 'XDG_CONFIG_HOME')}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_DIRS=os.path.join(self.root, 'xdg'))
        # CONFIG and NAMED stand for folders of the run's own machine
        places = {'CONFIG': os.path.join(self.root, 'config'), 'NAMED': os.path.join(self.root, 'named.conf')}
        env.update({key: places.get(value, value) for key, value in (environment or {}).items()})
        try:
            result = subprocess.run(
                ['bash', '-c', 'source "$1" && choose_audio_backend "$2" && echo "${ALSOFT_DRIVERS-<unset>}"',
                 'bash', SCRIPT, self.program],
                env=env, capture_output=True, text=True, timeout=30)
        finally:
            for listener in listeners:
                listener.close()
        self.assertEqual(result.returncode, 0, result.stderr)
        value = result.stdout.strip()
        return (None if value == '<unset>' else value), result.stderr

    def test_without_a_device_or_a_choice_it_plays_silent_and_says_so(self):
        if machine_has_sound():
            self.skipTest('this machine has a sound device or a system-wide backend choice')
        cases = [
            ('nothing', {}, {}),
            ('a comment', {}, {'home/.alsoftrc': '[general]\n# drivers = pulse\n'}),
            ('another section', {}, {'home/.alsoftrc': '[pulse]\ndrivers = pulse\n'}),
            ('an empty value', {}, {'home/.config/alsoft.conf': '[general]\ndrivers =\n'}),
        ]
        for name, environment, files in cases:
            with self.subTest(name):
                self.assertEqual(self.choose(environment, files), ('null', LINE))

    def test_a_backend_the_environment_chooses_stays(self):
        cases = [
            ('ALSOFT_DRIVERS', {'ALSOFT_DRIVERS': 'pulse'}, {}, 'pulse'),
            ('ALSOFT_DRIVERS empty', {'ALSOFT_DRIVERS': ''}, {}, ''),
            ('~/.alsoftrc', {}, {'home/.alsoftrc': '[general]\ndrivers = alsa\n'}, None),
            ('~/.config/alsoft.conf', {}, {'home/.config/alsoft.conf': 'drivers=pulse,alsa\n'}, None),
            ('XDG_CONFIG_HOME', {'XDG_CONFIG_HOME': 'CONFIG'}, {'config/alsoft.conf': '[General]\n  drivers = oss\n'},
             None),
            ('XDG_CONFIG_DIRS', {}, {'xdg/alsoft.conf': '[general]\ndrivers=wave\n'}, None),
            ('ALSOFT_CONF', {'ALSOFT_CONF': 'NAMED'}, {'named.conf': '[general]\ndrivers = pulse\n'}, None),
            ('beside the program', {}, {'program/alsoft.conf': '[general]\ndrivers = pulse\n'}, None),
        ]
        for name, environment, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.choose(environment, files), (expected, ''))

    def test_a_sound_server_counts_as_a_device(self):
        cases = [
            ('PulseAudio', {}, ['run/pulse/native']),
            ('PipeWire', {}, ['run/pipewire-0']),
            ('PULSE_SERVER', {'PULSE_SERVER': 'tcp:localhost'}, []),
        ]
        for name, environment, sockets in cases:
            with self.subTest(name):
                self.assertEqual(self.choose(environment, sockets=sockets), (None, ''))


if __name__ == '__main__':
    unittest.main()
