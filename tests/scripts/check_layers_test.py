#!/usr/bin/env python3
"""Runs scripts/check-layers on small trees made for each case: a clean tree passes, and each
kind of fault (an include or a DEPS entry going up or sideways, two libraries including each
other, a library missing from the table), in src/ and in platform/, fails with a line naming it;
so does a bare mutex in src/, platform/ or tools/, however it is spelt, and a write to standard
error there anywhere but in the log's own source and a tool's main."""
import os
import sys
import tempfile
import unittest

from planted_tree import plant, run_script

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'scripts', 'check-layers')

README = """# layers
| layer | folder | holds | may use |
|---|---|---|---|
| 0 | `model` | models | platform |
| 1 | `service` | endpoints | model |
| 2 | `account` | login | below |
| 2 | `prepare` | after login | below |
"""


PLATFORM_README = """# layers
| layer | folder | holds | may use |
|---|---|---|---|
| 0 | `base` | run loop | nothing |
| 1 | `gfx` | canvas | base |
| 1 | `net` | sockets | base |
| 2 | `ui` | views | base, gfx |
"""


def make_tree(root, files, readme=README):
    base = {
        'platform/README.md': PLATFORM_README,
        'platform/base/CMakeLists.txt': 'castnova_library(platform_base)\n',
        'platform/base/Value.h': '#pragma once\n',
        'platform/gfx/CMakeLists.txt': 'castnova_library(platform_gfx DEPS platform_base)\n',
        'platform/gfx/Canvas.h': '#pragma once\n#include "platform/base/Value.h"\n',
        'platform/net/CMakeLists.txt': 'castnova_library(platform_net DEPS platform_base)\n',
        'platform/net/Socket.h': '#pragma once\n#include "platform/base/Value.h"\n',
        'platform/ui/CMakeLists.txt':
            'castnova_library(platform_ui DEPS platform_base platform_gfx)\n',
        'platform/ui/View.h': '#pragma once\n#include "platform/gfx/Canvas.h"\n',
        'src/README.md': readme,
        'src/model/CMakeLists.txt': 'castnova_library(zuno_model DEPS platform_base)\n',
        'src/model/Model.h': '#pragma once\n#include "platform/base/Value.h"\n',
        'src/service/CMakeLists.txt': 'castnova_library(zuno_service DEPS zuno_model)\n',
        'src/service/Api.h': '#pragma once\n#include "model/Model.h"\n',
        'src/account/CMakeLists.txt':
            'castnova_library(zuno_account\n  DEPS zuno_model zuno_service)\n',
        'src/account/Login.cpp': '#include "service/Api.h"\n',
        'src/prepare/CMakeLists.txt': 'castnova_library(zuno_prepare DEPS zuno_service)\n',
        'src/prepare/Prepare.cpp': '#include "service/Api.h"\n#include "model/Model.h"\n',
    }
    base.update(files)
    plant(root, base)


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files, readme=README):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files, readme)
            return run_script(SCRIPT, root)

    def assert_each_fails(self, cases):
        """Each (name, files, expected lines) case fails the check with every expected line."""
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_clean_tree_passes(self):
        # Checked locks, mutexes named in comments or texts, a member called `mutex` beside a
        # using of the standard namespace, the one mutex the checked lock wraps and mutexes
        # outside the checked trees are no fault.
        code, out = self.run_check({
            'src/model/Cache.h': '#pragma once\n#include "platform/base/CheckedMutex.h"\n'
                                 '// Not a std::mutex: one that knows its holder.\n'
                                 '/* std::recursive_mutex\n   std::mutex */\n'
                                 'const char* kWhy = "std::mutex";\n'
                                 'const char* kSlash = "//"; const char kQuote = \'"\';\n'
                                 'class Cache {\n  base::CheckedMutex mutex_;\n};\n',
            'src/model/Cache.cpp': 'using namespace std;\nstruct S {\n  base::CheckedMutex mutex;\n'
                                   '  int n;  // guarded by mutex\n};\n'
                                   'void f(S& s) { lock_guard lock(s.mutex); g(mutex_of(s)); }\n',
            'platform/base/CheckedMutex.h': '#pragma once\n#include <mutex>\n'
                                            'class CheckedMutex {\n  std::mutex mutex_;\n};\n',
            'tests/model/CacheTest.cpp': '#include <mutex>\nstd::mutex gLock;\n',
        })
        self.assertEqual(code, 0, out)

    def test_the_log_and_tool_mains_may_write_to_the_terminal(self):
        # The log's own source, a tool's main (its usage), stderr named in comments and texts,
        # standard output, and tests are no fault.
        code, out = self.run_check({
            'platform/base/Log.cpp': 'void w(const char* l) { std::fputs(l, stderr); }\n',
            'tools/probe/main.cpp': 'int main() { std::fprintf(stderr, "usage: probe\\n"); }\n',
            'src/model/Model.cpp': '// Not to stderr or std::cerr: through the log.\n'
                                   'const char* kWhere = "stderr";\n'
                                   'void f() { std::printf("out\\n"); std::cout << 1; }\n'
                                   'int g(Foo& f) { return f.stderr_lines + write(fd, b, 2); }\n',
            'tests/model/ModelTest.cpp': 'void f() { std::cerr << 1; }\n',
        })
        self.assertEqual(code, 0, out)

    def test_terminal_writes_around_the_log_fail(self):
        cases = [
            ('fprintf to stderr in platform',
             {'platform/media/Session.cpp': 'void f() {\n  std::fprintf(stderr, "media: %s\\n", e);\n}\n'},
             ['platform/media/Session.cpp:2: stderr is a write to the terminal around the log']),
            ('fputs and a stream in src',
             {'src/model/Model.cpp': 'void f() { fputs(s, stderr); }\nvoid g() { std :: cerr << 1; }\n'
                                     'void h() { std::clog << 2; }\n'},
             ['src/model/Model.cpp:1: stderr is a write', 'src/model/Model.cpp:2: std :: cerr is',
              'src/model/Model.cpp:3: std::clog is']),
            ('the stream named after a using of std, in a header',
             {'src/service/Api.h': '#pragma once\nusing namespace std;\ninline void f() { cerr << 1; }\n'},
             ['src/service/Api.h:3: cerr is a write']),
            ('perror and descriptor 2 in a tool\'s library',
             {'tools/probe/Probe.cpp': 'void f() {\n  perror("open");\n  write(2, b, n);\n'
                                       '  ::write(STDERR_FILENO, b, n);\n  dprintf( 2, "x");\n}\n'},
             ['tools/probe/Probe.cpp:2: perror( is a write', 'tools/probe/Probe.cpp:3: write(2, is',
              'tools/probe/Probe.cpp:4: STDERR_FILENO is', 'tools/probe/Probe.cpp:5: dprintf( 2, is']),
            ('a file called main.cpp outside a tool\'s own folder',
             {'tools/probe/sub/main.cpp': 'void f() { std::fprintf(stderr, "x"); }\n',
              'src/app/main.cpp': 'int main() { std::fprintf(stderr, "x"); }\n'},
             ['tools/probe/sub/main.cpp:1: stderr is a write', 'src/app/main.cpp:1: stderr is']),
        ]
        self.assert_each_fails(cases)

    def test_bare_mutexes_in_every_tree_fail_however_spelt(self):
        cases = [
            ('a plain one in platform',
             {'platform/base/Value.cpp': '#include <mutex>\nstd::mutex gLock;\n'},
             ['platform/base/Value.cpp:2: std::mutex is a bare standard mutex']),
            ('one in a tool',
             {'tools/probe/main.cpp': 'int main() {\n  static std::mutex m;\n}\n'},
             ['tools/probe/main.cpp:2: std::mutex is a bare standard mutex']),
            ('spaces around the scope',
             {'src/model/Cache.h': 'class Cache {\n  std:: mutex a_;\n  ::std :: timed_mutex b_;\n'
                                   '};\n'},
             ['src/model/Cache.h:2: std:: mutex is a bare', 'src/model/Cache.h:3: std :: timed_mutex']),
            ('the scope and the name on two lines',
             {'src/model/Cache.h': 'class Cache {\n  std::\n      shared_mutex a_;\n};\n'},
             ['src/model/Cache.h:2: std:: shared_mutex is a bare']),
            ('after a using of the whole standard namespace',
             {'platform/net/Socket.cpp': 'using namespace std;\nmutex gLock;\n'
                                         'static recursive_mutex& lockOf();\n'
                                         'lock_guard<mutex> held(gLock);\n'
                                         'array<shared_timed_mutex, 4> gLocks;\n'},
             ['platform/net/Socket.cpp:2: mutex (through a using of std) is a bare',
              'platform/net/Socket.cpp:3: recursive_mutex (through a using of std)',
              'platform/net/Socket.cpp:4: mutex (through', 'platform/net/Socket.cpp:5: '
              'shared_timed_mutex (through']),
            ('a using of the one name',
             {'src/service/Api.cpp': 'using std::mutex;\nmutex gLock;\n'},
             ['src/service/Api.cpp:1: std::mutex is a bare',
              'src/service/Api.cpp:2: mutex (through a using of std) is a bare']),
            ('through a namespace alias of std',
             {'src/model/Cache.cpp': 'namespace s = std;\ns::mutex gLock;\nstatic s :: shared_mutex b;\n'},
             ['src/model/Cache.cpp:2: s::mutex (through an alias of std) is a bare',
              'src/model/Cache.cpp:3: s :: shared_mutex (through an alias of std)']),
            ('through a macro for std',
             {'platform/base/Pool.cpp': '#define NS std\nNS::mutex gLock;\n'},
             ['platform/base/Pool.cpp:2: NS::mutex (through a macro for std) is a bare']),
            ('a using of std inside another namespace',
             {'tools/probe/main.cpp': 'namespace probe {\nusing namespace std;\nmutex gLock;\n}\n'},
             ['tools/probe/main.cpp:3: mutex (through a using of std) is a bare']),
            ('a using of std in an included header',
             {'src/model/Std.h': '#pragma once\nusing namespace std;\n',
              'src/model/Cache.cpp': '#include "model/Std.h"\nmutex gLock;\n'},
             ['src/model/Cache.cpp:2: mutex (through a using of std) is a bare']),
            ('a C11 mutex',
             {'tools/probe/main.cpp': '#include <threads.h>\nmtx_t gLock;\n'},
             ['tools/probe/main.cpp:2: mtx_t is a bare C11 mutex']),
            ('in files of other endings',
             {'src/model/Table.inc': 'std::mutex gA;\n', 'platform/net/Io.cxx': 'std::mutex gB;\n'},
             ['src/model/Table.inc:1: std::mutex is a bare', 'platform/net/Io.cxx:1: std::mutex']),
            ('a second one beside the checked lock\'s own',
             {'platform/base/CheckedMutex.h': 'class CheckedMutex {\n  std::mutex mutex_;\n};\n'
                                              'std::recursive_mutex gOther;\n'},
             ['platform/base/CheckedMutex.h:4: std::recursive_mutex is a bare']),
            ('a POSIX mutex',
             {'tools/probe/main.cpp': '#include <pthread.h>\n'
                                      'pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;\n'
                                      'pthread_rwlock_t gShared;\n'},
             ['tools/probe/main.cpp:2: pthread_mutex_t is a bare POSIX mutex',
              'tools/probe/main.cpp:3: pthread_rwlock_t is a bare POSIX mutex']),
        ]
        self.assert_each_fails(cases)

    def test_each_fault_fails_and_is_named(self):
        cases = [
            ('include from a lower layer into a higher one',
             {'src/model/Model.cpp': '#include "service/Api.h"\n'},
             ['back-edge: src/model/Model.cpp: #include "service/Api.h"', 'cycle: src/model']),
            ('screens of one layer including each other',
             {'src/account/Login.h': '#pragma once\n',
              'src/prepare/Prepare.h': '#pragma once\n#include "account/Login.h"\n'},
             ['back-edge: src/prepare/Prepare.h: #include "account/Login.h"']),
            ('an include relative to the including folder',
             {'src/service/Back.cpp': '#include "../account/Login.h"\n',
              'src/account/Login.h': '#pragma once\n'},
             ['src/service (layer 1) includes src/account (layer 2)']),
            ('a DEPS entry going up',
             {'src/service/CMakeLists.txt':
                  'castnova_library(zuno_service DEPS zuno_model zuno_account)\n'},
             ['src/service/CMakeLists.txt names src/account']),
            ('a library the table does not place',
             {'src/gift/CMakeLists.txt': 'castnova_library(zuno_gift DEPS zuno_model)\n'},
             ['src/gift: a library that src/README.md does not place']),
            ('a table row without a library',
             {'src/prepare/CMakeLists.txt': None, 'src/prepare/Prepare.cpp': None},
             ['names src/prepare, which has no CMakeLists.txt']),
            ('a platform include going down the layers, planted in base',
             {'platform/base/Value.cpp': '#include "platform/gfx/Canvas.h"\n'},
             ['back-edge: platform/base/Value.cpp: #include "platform/gfx/Canvas.h": '
              'platform/base (layer 0) includes platform/gfx (layer 1)']),
            ('platform libraries of one layer using each other',
             {'platform/net/Socket.cpp': '#include "platform/gfx/Canvas.h"\n'},
             ['platform/net (layer 1) includes platform/gfx (layer 1)']),
            ('a platform DEPS entry going up',
             {'platform/gfx/CMakeLists.txt':
                  'castnova_library(platform_gfx DEPS platform_base platform_ui)\n'},
             ['platform/gfx/CMakeLists.txt names platform/ui']),
            ('a platform file including the app',
             {'platform/ui/View.cpp': '#include "model/Model.h"\n'},
             ['back-edge: platform/ui/View.cpp: #include "model/Model.h": platform/ includes '
              'src/']),
            ('a platform library the table does not place',
             {'platform/host/CMakeLists.txt': 'castnova_library(platform_host DEPS platform_ui)\n'},
             ['platform/host: a library that platform/README.md does not place']),
            ('a bare mutex in src',
             {'src/model/Cache.h': '#pragma once\n#include <mutex>\nclass Cache {\n'
                                   '  std::mutex mutex_;\n};\n'},
             ['src/model/Cache.h:4: std::mutex is a bare standard mutex']),
            ('a recursive mutex and a lock naming its type',
             {'src/service/Api.cpp': 'static std::recursive_mutex m;\n'
                                     'void f() { std::lock_guard<std::mutex> l(g); }\n'},
             ['src/service/Api.cpp:1: std::recursive_mutex is a bare',
              'src/service/Api.cpp:2: std::mutex is a bare']),
        ]
        self.assert_each_fails(cases)

    def test_includes_of_platform_and_own_headers_are_not_edges(self):
        code, out = self.run_check({'src/account/Login.h': '#pragma once\n#include "Own.h"\n',
                                    'src/account/Own.h': '#pragma once\n'})
        self.assertEqual(code, 0, out)

    def test_missing_readme_fails(self):
        for readme in ('src/README.md', 'platform/README.md'):
            with self.subTest(readme), tempfile.TemporaryDirectory() as root:
                make_tree(root, {readme: None})
                code, out = run_script(SCRIPT, root)
                self.assertEqual(code, 1)
                self.assertIn(f'{readme}: missing', out)


if __name__ == '__main__':
    unittest.main()
