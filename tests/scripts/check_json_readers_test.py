#!/usr/bin/env python3
"""Runs scripts/check-json-readers on small trees made for each case: a tree whose readers are
all in the table and bounded passes; a reader missing from the table (in src/, platform/ or the
castnova program's tools/castnova/), a parse without options where the row gives no reason, a row
left for a reader that is gone, and nlohmann's own entry points where no row says why they are
enough each fail with a line naming the place. Words in comments and strings are no calls, and
the site simulator's reading of requests is no reader of the app."""
import os
import sys
import unittest

from planted_tree import run_on_planted

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', '..', 'scripts', 'check-json-readers')

README = """# src

## Reading JSON

| file | what it reads | how it is read |
|---|---|---|
| `request/Reader.cpp` | every reply | `replyOptions` |
| `danmaku/Canvas.cpp` | its own text | no options: the app wrote it |
| `tools/castnova/Walk.cpp` | a reply, for an excerpt | no options: SAX events, no value built |

## Locks
| `model/Other.cpp` | not a row of the table | |
"""

READER = """#include "platform/base/Json.h"
std::optional<base::Value> read(std::string_view text, std::string* why) {
  return base::Json::parse(text, replyOptions(1000, base::Json::KeptItems::First), why);
}
"""

CANVAS = """void accept(const std::string& json) {
  auto parsed = base::Json::parse(json);
}
"""


WALK = """struct Writer : nlohmann::json_sax<nlohmann::json> {};
bool excerpt(const std::string& body, Writer* w) {
  return nlohmann::json::sax_parse(body, w, nlohmann::json::input_format_t::json, true);
}
"""


def tree(readme=README):
    return {
        'src/README.md': readme,
        'tools/castnova/Walk.cpp': WALK,
        'src/request/Reader.cpp': READER,
        'src/danmaku/Canvas.cpp': CANVAS,
        'src/model/Other.cpp': 'int other() { return 0; }\n',
        'platform/base/Json.cpp': 'auto j = nlohmann::json::parse(text, nullptr, false);\n',
        'platform/base/Json.h': 'static std::optional<Value> parse(std::string_view text);\n',
    }


class CheckJsonReadersTest(unittest.TestCase):
    def run_check(self, files, readme=README):
        return run_on_planted(SCRIPT, tree(readme), files)

    def test_a_tree_whose_readers_are_listed_and_bounded_passes(self):
        code, out = self.run_check({
            # Words in comments and strings are no calls.
            'src/model/Other.cpp': '// base::Json::parse(text) was here\n'
                                   'const char* k = "Json::parse(text)";\n'
                                   'auto r = R"x(nlohmann::json::parse(a))x";\n'
                                   '/* Json::parseFragment(x) */ int n = 1\'000;\n',
            # Options over several lines, with calls inside the arguments.
            'src/request/Reader.cpp': READER + 'auto v = base::Json::parse(\n'
                                      '    body.substr(0, f(a, b)),\n    options, &error);\n'
                                      'auto w = base::Json::parse(next, options);\n',
            # The simulator plays the site: what it reads is no reply of the site.
            'tools/site-sim/Site.cpp': 'auto r = nlohmann::json::parse(request.body);\n'
                                       'auto s = base::Json::parse(request.body);\n',
        })
        self.assertEqual((code, out), (0, ''))

    def test_each_fault_fails_with_a_line_naming_its_place(self):
        unlisted = 'src/model/Other.cpp:2: parses JSON but is not in the "Reading JSON" table'
        cases = [
            ('a reader missing from the table, bounded or not',
             {'src/model/Other.cpp': 'int a;\nauto v = base::Json::parse(text, options);\n'},
             [unlisted]),
            ('a reader in a header',
             {'src/model/Other.h': 'inline auto v() { return base::Json::parse(t, o); }\n'},
             ['src/model/Other.h:1: parses JSON but is not in the']),
            ('a reader of the program the app runs in, and one of platform/',
             {'tools/castnova/Report.cpp': 'auto v = base::Json::parse(text, options);\n',
              'platform/net/Reply.cpp': 'int a;\nauto v = base::Json::parse(text, options);\n'},
             ['tools/castnova/Report.cpp:1: parses JSON but is not in the',
              'platform/net/Reply.cpp:2: parses JSON but is not in the']),
            ('the text alone, the error alone, a fragment, the function taken',
             {'src/request/Reader.cpp': READER + 'auto a = base::Json::parse(text);\n'
                                        'auto b = Json::parse(f(x, y), &why);\n'
                                        'auto c = base::Json::parse(text, nullptr);\n'
                                        'auto d = base::Json::parseFragment(text, opts);\n'
                                        'auto e = &base::Json::parse;\n'},
             ['src/request/Reader.cpp:%d: parses JSON without options' % line
              for line in (5, 6, 7, 8, 9)]),
            ('a row left for a reader that is gone',
             {'src/danmaku/Canvas.cpp': 'void accept() {}\n'},
             ['src/README.md: the "Reading JSON" table names danmaku/Canvas.cpp, which parses '
              'no JSON']),
            ("nlohmann's own entry points",
             {'src/model/Other.cpp': 'auto a = nlohmann::json::parse(t);\n'
                                     'auto b = nlohmann::ordered_json::accept(t);\n'
                                     'auto c = "{}"_json;\n'
                                     'auto d = json::from_msgpack(bytes);\n'},
             ['src/model/Other.cpp:%d: reads JSON through nlohmann' % line
              for line in (1, 2, 3, 4)]),
            ("nlohmann's own entry points in a listed file whose row gives no reason",
             {'src/request/Reader.cpp': READER + 'auto a = nlohmann::json::parse(t);\n'},
             ['src/request/Reader.cpp:5: reads JSON through nlohmann']),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)
                self.assertEqual(len(out.splitlines()), len(expected), out)

    def test_a_row_that_says_why_takes_a_parse_without_options(self):
        code, out = self.run_check({'src/danmaku/Canvas.cpp': CANVAS + 'auto b = Json::parse(t);\n'})
        self.assertEqual((code, out), (0, ''))
        code, out = self.run_check({}, README.replace('no options: the app wrote it', 'bounded'))
        self.assertEqual(code, 1)
        self.assertIn('src/danmaku/Canvas.cpp:2: parses JSON without options', out)
        # nlohmann's SAX reader, which takes no bounds, only where its row says why.
        code, out = self.run_check({}, README.replace('no options: SAX events', 'SAX events'))
        self.assertEqual(code, 1)
        self.assertIn('tools/castnova/Walk.cpp:3: reads JSON through nlohmann', out)
        self.assertEqual(len(out.splitlines()), 1, out)


if __name__ == '__main__':
    unittest.main()
