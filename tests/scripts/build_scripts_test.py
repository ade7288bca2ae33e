#!/usr/bin/env python3
"""Runs scripts/build on a small CMake project laid out like the checkout (presets whose build
folders sit under build/): a copied or moved checkout that carries its build folder along builds
in its own place, and a build folder made for this checkout is reused as it is."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'scripts')

CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES NONE)
add_custom_target(stamp ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/built)
"""

PRESETS = """{
  "version": 6,
  "configurePresets": [
    {"name": "dev", "generator": "Ninja", "binaryDir": "${sourceDir}/build/dev"}
  ],
  "buildPresets": [{"name": "dev", "configurePreset": "dev"}]
}
"""


class BuildScriptsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.first = self.make_checkout('first')

    def make_checkout(self, name):
        path = os.path.join(self.root, name)
        shutil.copytree(SCRIPTS, os.path.join(path, 'scripts'))
        with open(os.path.join(path, 'CMakeLists.txt'), 'w', encoding='utf-8') as f:
            f.write(CMAKELISTS)
        with open(os.path.join(path, 'CMakePresets.json'), 'w', encoding='utf-8') as f:
            f.write(PRESETS)
        return path

    def build(self, checkout):
        done = subprocess.run([os.path.join(checkout, 'scripts', 'build'), 'dev'],
                              capture_output=True, text=True, env=dict(os.environ, CASTNOVA_JOBS='1'))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    def cached_source(self, checkout):
        with open(os.path.join(checkout, 'build', 'dev', 'CMakeCache.txt'), encoding='utf-8') as f:
            for line in f:
                if line.startswith('CMAKE_HOME_DIRECTORY:'):
                    return line.split('=', 1)[1].strip()
        return None

    def test_a_copied_or_moved_checkout_builds_in_its_own_folder(self):
        for how in ('copy', 'move'):
            with self.subTest(how=how):
                original = self.make_checkout('original-' + how)
                self.build(original)
                other = os.path.join(self.root, how)
                if how == 'copy':
                    shutil.copytree(original, other, symlinks=True)
                else:
                    shutil.move(original, other)
                os.remove(os.path.join(other, 'build', 'dev', 'built'))
                self.build(other)
                self.assertEqual(os.path.realpath(self.cached_source(other)), os.path.realpath(other))
                self.assertTrue(os.path.exists(os.path.join(other, 'build', 'dev', 'built')))

    def test_a_build_folder_made_for_this_checkout_is_kept(self):
        self.build(self.first)
        marker = os.path.join(self.first, 'build', 'dev', 'kept')
        open(marker, 'w').close()
        done = self.build(self.first)
        self.assertTrue(os.path.exists(marker))
        self.assertNotIn('fresh', done.stderr)


if __name__ == '__main__':
    unittest.main()
