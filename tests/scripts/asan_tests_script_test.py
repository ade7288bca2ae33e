#!/usr/bin/env python3
"""Runs scripts/asan-tests on a small CMake project laid out like the checkout whose asan build
folder was never built, as on a fresh clone: ctest can name no program there yet, and the
script still builds and runs every unit and loopback program, the checks that run a script
among them."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'scripts')

# Two programs by label, one e2e program left out, a check that runs a script and the walk's
# program, which the script builds by name.
CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES C)
enable_testing()
file(WRITE ${CMAKE_BINARY_DIR}/main.c "int main(void) { return 0; }\\n")
foreach(name unit_test loopback_test e2e_test)
  add_executable(${name} ${CMAKE_BINARY_DIR}/main.c)
  add_test(NAME ${name} COMMAND ${name})
endforeach()
set_tests_properties(unit_test PROPERTIES LABELS unit)
set_tests_properties(loopback_test PROPERTIES LABELS loopback)
set_tests_properties(e2e_test PROPERTIES LABELS e2e)
add_test(NAME script_check COMMAND sh -c true)
set_tests_properties(script_check PROPERTIES LABELS unit)
add_custom_target(walk_ending_test)
"""

PRESETS = """{
  "version": 6,
  "configurePresets": [
    {"name": "asan", "generator": "Ninja", "binaryDir": "${sourceDir}/build/asan"}
  ],
  "buildPresets": [{"name": "asan", "configurePreset": "asan"}]
}
"""


class AsanTestsScriptTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copytree(SCRIPTS, os.path.join(self.root, 'scripts'))
        with open(os.path.join(self.root, 'CMakeLists.txt'), 'w', encoding='utf-8') as f:
            f.write(CMAKELISTS)
        with open(os.path.join(self.root, 'CMakePresets.json'), 'w', encoding='utf-8') as f:
            f.write(PRESETS)

    def test_a_folder_never_built_builds_and_runs_every_unit_and_loopback_program(self):
        done = subprocess.run([os.path.join(self.root, 'scripts', 'asan-tests')],
                              capture_output=True, text=True,
                              env=dict(os.environ, CASTNOVA_JOBS='1', CASTNOVA_TEST_JOBS='1'))
        said = done.stdout + done.stderr
        self.assertEqual(done.returncode, 0, said)
        build = os.path.join(self.root, 'build', 'asan')
        for program in ('unit_test', 'loopback_test'):
            self.assertTrue(os.path.exists(os.path.join(build, program)), said)
        self.assertFalse(os.path.exists(os.path.join(build, 'e2e_test')), said)
        self.assertIn('100% tests passed, 0 tests failed out of 3', said)


if __name__ == '__main__':
    unittest.main()
