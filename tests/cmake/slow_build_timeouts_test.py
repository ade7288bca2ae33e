#!/usr/bin/env python3
"""The test programs' ctest time-outs in a build folder of each preset: the sanitizer presets,
whose programs run many times slower, stretch every program's time-out by the factor they set,
and the optimised presets (the developers' and CI's) keep the time-outs as written. Configures a
small project that makes its test programs with the checkout's own cmake/Castnova.cmake."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..')

# A program with the default time-out and one with its own; the libraries every test program
# links stand in as empty ones.
CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES CXX)
enable_testing()
foreach(name GTest::gtest GTest::gmock)
  add_library(${name} INTERFACE IMPORTED)
endforeach()
add_library(castnova_testsupport INTERFACE)
include(cmake/Castnova.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/main.cpp "int main() { return 0; }\\n")
castnova_test(default_test SOURCES ${CMAKE_BINARY_DIR}/main.cpp)
castnova_test(own_test SOURCES ${CMAKE_BINARY_DIR}/main.cpp LABELS loopback TIMEOUT 120)
"""


def preset_cache(name):
    with open(os.path.join(SOURCE, 'CMakePresets.json'), encoding='utf-8') as f:
        presets = {p['name']: p for p in json.load(f)['configurePresets']}
    cache = {}
    while name:
        preset = presets[name]
        cache = {**preset.get('cacheVariables', {}), **cache}
        name = preset.get('inherits')
    return cache


class SlowBuildTimeoutsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        os.mkdir(os.path.join(self.root, 'cmake'))
        shutil.copy(os.path.join(SOURCE, 'cmake', 'Castnova.cmake'),
                    os.path.join(self.root, 'cmake'))
        with open(os.path.join(self.root, 'CMakeLists.txt'), 'w', encoding='utf-8') as f:
            f.write(CMAKELISTS)

    def timeouts(self, preset):
        """The ctest time-out of each program in a folder configured with the preset's factor."""
        build = os.path.join(self.root, 'build-' + preset)
        factor = preset_cache(preset).get('CASTNOVA_SLOW_BUILD')
        options = ['-DCASTNOVA_SLOW_BUILD=' + factor] if factor else []
        done = subprocess.run(['cmake', '-S', self.root, '-B', build, '-G', 'Ninja'] + options,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        listed = subprocess.run(['ctest', '--test-dir', build, '--show-only=json-v1'],
                                capture_output=True, text=True, check=True)
        timeouts = {}
        for test in json.loads(listed.stdout)['tests']:
            for prop in test.get('properties', []):
                if prop['name'] == 'TIMEOUT':
                    timeouts[test['name']] = prop['value']
        return timeouts

    def test_the_sanitizer_builds_stretch_every_time_out_and_the_optimised_ones_keep_them(self):
        for preset, factor in (('dev', 1), ('ci', 1), ('asan', 10), ('tsan', 10)):
            with self.subTest(preset=preset):
                self.assertEqual(self.timeouts(preset),
                                 {'default_test': 300 * factor, 'own_test': 120 * factor})


if __name__ == '__main__':
    unittest.main()
