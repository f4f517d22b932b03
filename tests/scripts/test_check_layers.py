"""Cases of scripts/check_layers.py on small trees written here."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

LAYERS = """# Layers

## core

| layer | folder | what |
|---|---|---|
| 1 | base | lowest |
| 2 | mid | middle |
| 3 | top | highest |

## src

| layer | folder | what |
|---|---|---|
| 1 | forms | layouts |
| 2 | kit | widgets |
| 3 | tabs | tabs |

{python}
{public}
## Allowed exceptions

| file | may include | why |
|---|---|---|
{exceptions}
"""

PUBLIC = """## Public core headers

| folder | headers |
|---|---|
| mid | `m.h` |
| top | `sub/t.h`, `sub/*_rec.h` |
"""

# A tree whose includes all keep the order: downward, same folder, subfolder, Qt and generated headers.
CLEAN = {
    "core/tavrixcore/base/b.h": "#pragma once\n#include <QString>\n",
    "core/tavrixcore/mid/m.h": '#pragma once\n#include "tavrixcore/base/b.h"\n',
    "core/tavrixcore/mid/m.cpp": '#include "tavrixcore/mid/m.h"\n#include "m.h"\n',
    "core/tavrixcore/top/sub/t.h": "#pragma once\n",
    "core/tavrixcore/top/sub/a_rec.h": "#pragma once\n",
    "core/tavrixcore/top/sub/t.cpp": '#include "tavrixcore/mid/m.h"\n#include <tavrixcore/base/b.h>\n',
    "src/forms/form_main.ui": "<ui/>\n",
    "src/kit/k.h": '#pragma once\n#include "tavrixcore/top/sub/t.h"\n#include "ui_form_main.h"\n',
    "src/tabs/t.cpp": '#include "kit/k.h"\n#include "moc_t.cpp"\n',
}


PYTHON = """## Python

| layer | module | what |
|---|---|---|
| 1 | `core/tavrixcore/drv/__init__.py` | package |
| 1 | `core/tavrixcore/drv/wire.py` | lowest |
| 2 | `core/tavrixcore/drv/frames.py` | middle |
| 2 | `core/tavrixcore/drv/user.py` | middle too |
| 3 | `core/tavrixcore/drv/session.py` | highest |
| 1 | `scripts/helper.py` | a script's helper |
| 2 | `scripts/tool.py` | a script |
"""

# Python whose imports all keep the order: relative and plain imports of lower and same-layer modules, a name
# of the package itself, imports inside a function, packages of Python, and a snippet (data) without a row.
PY_CLEAN = {
    "core/tavrixcore/drv/__init__.py": '"""The package."""\nVERSION = 1\n',
    "core/tavrixcore/drv/wire.py": "import json\nimport os.path\n",
    "core/tavrixcore/drv/frames.py": "from .wire import json\nfrom . import wire, VERSION\n",
    "core/tavrixcore/drv/user.py": "def f():\n    from .frames import wire\n    return wire\n",
    "core/tavrixcore/drv/session.py": "import sys\nfrom . import frames, user\nfrom .wire import (\n    json,\n)\n",
    "scripts/helper.py": "X = 1\n",
    "scripts/tool.py": "import argparse\nimport helper\nfrom helper import X\n",
    "src/resources/snippets/s.py": "import pandas as pd\n",
}


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files, exceptions="", *extra, public=PUBLIC, python=""):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "LAYERS.md"), "w", encoding="utf-8") as f:
                f.write(LAYERS.format(exceptions=exceptions, public=public, python=python))
            p = subprocess.run([sys.executable, SCRIPT, "--root", root, *extra], capture_output=True, text=True)
            return p.returncode, p.stdout + p.stderr

    def test_clean_tree_passes(self):
        rc, out = self.run_check(CLEAN)
        self.assertEqual(rc, 0, out)

    def test_upward_include_fails_naming_file_and_line(self):
        cases = [
            ("lower core folder includes a higher one", "core/tavrixcore/base/b2.cpp",
             '#include <QString>\n\n#include "tavrixcore/mid/m.h"\n', 3, "core/base may not include core/mid"),
            ("include of a subfolder counts as its top folder", "core/tavrixcore/mid/m2.h",
             '#include "tavrixcore/top/sub/t.h"\n', 1, "core/mid may not include core/top"),
            ("relative path that climbs into a higher folder", "core/tavrixcore/base/b3.cpp",
             '// reads the middle\n#include "../mid/m.h"\n', 2, "core/base may not include core/mid"),
            ("core includes the application", "core/tavrixcore/top/t2.cpp",
             '#include "kit/k.h"\n', 1, "core/top may not include src/kit"),
            ("lower src folder includes a higher one", "src/kit/k2.cpp",
             '#include "kit/k.h"\n#include "tabs/t.h"\n', 2, "src/kit may not include src/tabs"),
            ("generated form header includes a widget", "src/forms/f.h",
             '#include "kit/k.h"\n', 1, "src/forms may not include src/kit"),
        ]
        for name, path, text, line, why in cases:
            with self.subTest(name):
                files = dict(CLEAN)
                files[path] = text
                files.setdefault("src/tabs/t.h", "#pragma once\n")
                rc, out = self.run_check(files)
                self.assertEqual(rc, 1, out)
                self.assertIn(f"{path}:{line}: upward include", out)
                self.assertIn(why, out)

    def test_exceptions(self):
        files = dict(CLEAN)
        files["src/kit/k2.cpp"] = '#include "tabs/t.h"\n'
        files["src/tabs/t.h"] = "#pragma once\n"
        rc, out = self.run_check(files, "| src/kit/k2.cpp | src/tabs | temporary |")
        self.assertEqual(rc, 0, out)
        # An exception for another file does not cover this one.
        rc, out = self.run_check(files, "| src/kit/k.h | src/tabs | temporary |")
        self.assertEqual(rc, 1, out)
        self.assertIn("src/kit/k2.cpp:1: upward include", out)
        self.assertIn("exception src/kit/k.h -> src/tabs is no longer needed", out)
        # A row nothing needs any more is reported, so that it gets removed.
        rc, out = self.run_check(CLEAN, "| src/kit/k.h | src/tabs | temporary |")
        self.assertEqual(rc, 1, out)
        self.assertIn("no longer needed", out)

    def test_src_includes_only_public_core_headers(self):
        files = dict(CLEAN)
        files["core/tavrixcore/mid/m2.h"] = "#pragma once\n"
        cases = [
            ("listed header", '#include "tavrixcore/mid/m.h"\n', None),
            ("header matching a listed family", '#include "tavrixcore/top/sub/a_rec.h"\n', None),
            ("internal of a folder with public headers", '// helper\n#include "tavrixcore/mid/m2.h"\n',
             'src/tabs/t2.cpp:2: include of a core internal "tavrixcore/mid/m2.h"'),
            ("folder without public headers", '#include <tavrixcore/base/b.h>\n',
             'src/tabs/t2.cpp:1: include of a core internal "tavrixcore/base/b.h"'),
        ]
        for name, text, problem in cases:
            with self.subTest(name):
                files["src/tabs/t2.cpp"] = text
                rc, out = self.run_check(files)
                if problem is None:
                    self.assertEqual(rc, 0, out)
                else:
                    self.assertEqual(rc, 1, out)
                    self.assertIn(problem, out)
                    self.assertIn("src may include only the public core headers", out)
        # The core itself includes its internals freely.
        files["src/tabs/t2.cpp"] = "\n"
        files["core/tavrixcore/top/t3.cpp"] = '#include "tavrixcore/mid/m2.h"\n#include "tavrixcore/base/b.h"\n'
        rc, out = self.run_check(files)
        self.assertEqual(rc, 0, out)

    def test_public_header_list_is_checked(self):
        # A name that matches no header is reported, so that the list stays true.
        rc, out = self.run_check(CLEAN, public=PUBLIC + "| base | `gone.h` |\n")
        self.assertEqual(rc, 1, out)
        self.assertIn("LAYERS.md:", out)
        self.assertIn("public core header base/gone.h does not exist", out)
        rc, out = self.run_check(CLEAN, public=PUBLIC + "| base |  |\n")
        self.assertEqual(rc, 2, out)
        rc, out = self.run_check(CLEAN, public="")
        self.assertEqual(rc, 2, out)
        self.assertIn("no list of public core headers", out)

    def test_folder_without_layer_fails(self):
        files = dict(CLEAN)
        files["core/tavrixcore/extra/e.h"] = '#include "tavrixcore/base/b.h"\n'
        rc, out = self.run_check(files)
        self.assertEqual(rc, 1, out)
        self.assertIn("core/tavrixcore/extra: folder has no layer", out)

    def test_bad_table_is_an_error(self):
        rc, out = self.run_check(CLEAN, "| src/kit/k.h | nowhere |")
        self.assertEqual(rc, 2, out)
        self.assertIn("LAYERS.md", out)

    def test_python_clean_tree_passes(self):
        rc, out = self.run_check(dict(CLEAN, **PY_CLEAN), python=PYTHON)
        self.assertEqual(rc, 0, out)

    def test_python_problems_name_file_and_line(self):
        d = "core/tavrixcore/drv/"
        cases = [
            ("relative import of a higher module", d + "wire.py", "import os\nfrom .frames import x\n",
             f'{d}wire.py:2: upward import "from .frames import x": {d}wire.py (layer 1) may not import '
             f"{d}frames.py (layer 2)"),
            ("package-relative import of a higher module", d + "frames.py", "from . import session\n",
             f'{d}frames.py:1: upward import "from . import session"'),
            ("import inside a function", d + "wire.py", "def f():\n    pass\n\n\ndef g():\n    from . import user\n",
             f'{d}wire.py:6: upward import "from . import user"'),
            ("plain import of the script beside it", "scripts/helper.py", "# helper\nimport tool\n",
             'scripts/helper.py:2: upward import "import tool"'),
            ("same-layer modules importing each other", d + "frames.py", "from .wire import json\nfrom . import user\n",
             f"{d}frames.py:2: import cycle: {d}frames.py -> {d}user.py -> {d}frames.py"),
            ("a module importing itself", d + "wire.py", "from . import wire\n",
             f"{d}wire.py:1: import cycle: {d}wire.py -> {d}wire.py"),
            ("module without a row", d + "extra.py", "from . import wire\n",
             f"{d}extra.py: Python module has no layer: add it to LAYERS.md"),
            ("row without a module", d + "session.py", None,
             f"LAYERS.md:27: Python module {d}session.py does not exist: remove it"),
            ("file Python cannot read", d + "user.py", "x = 1\ndef f(:\n",
             f"{d}user.py:2: cannot read the imports"),
            ("oversized module", d + "user.py", "x = 1\n" * 781,
             f"{d}user.py:781: 781 lines, more than the 780-line limit"),
            ("oversized script", "scripts/tool.py", "import helper\n" + "\n" * 900,
             "scripts/tool.py:781: 901 lines, more than the 780-line limit"),
            ("oversized snippet without a row", "src/resources/snippets/s.py", "pass\n" * 800,
             "src/resources/snippets/s.py:781: 800 lines"),
        ]
        for name, path, text, problem in cases:
            with self.subTest(name):
                files = dict(CLEAN, **PY_CLEAN)
                if text is None:
                    del files[path]
                else:
                    files[path] = text
                rc, out = self.run_check(files, python=PYTHON)
                self.assertEqual(rc, 1, out)
                self.assertIn(problem, out)
                self.assertEqual(len(out.strip().splitlines()), 2, out)  # the problem and the count

    def test_cpp_size_limit(self):
        for name, path, lines, problem in [
                ("core source over the limit", "core/tavrixcore/base/big.cpp", 781,
                 "core/tavrixcore/base/big.cpp:781: 781 lines, more than the 780-line limit"),
                ("launcher header over the limit", "app/big.h", 900, "app/big.h:781: 900 lines"),
                ("a source at the limit", "core/tavrixcore/base/big.cpp", 780, None)]:
            with self.subTest(name):
                files = dict(CLEAN)
                files[path] = "int x;\n" * lines
                rc, out = self.run_check(files)
                if problem is None:
                    self.assertEqual(rc, 0, out)
                else:
                    self.assertEqual(rc, 1, out)
                    self.assertIn(problem, out)

    def test_python_size_limit_is_inclusive(self):
        files = dict(CLEAN, **PY_CLEAN)
        files["core/tavrixcore/drv/user.py"] = "x = 1\n" * 780
        rc, out = self.run_check(files, python=PYTHON)
        self.assertEqual(rc, 0, out)

    def test_python_table_errors(self):
        for name, row in [("layer that is no number", "| x | `scripts/tool.py` | bad |\n"),
                          ("module listed twice", "| 4 | `scripts/tool.py` | again |\n"),
                          ("module that is no Python file", "| 4 | `scripts/tool.sh` | bad |\n")]:
            with self.subTest(name):
                rc, out = self.run_check(dict(CLEAN, **PY_CLEAN), python=PYTHON + row)
                self.assertEqual(rc, 2, out)
                self.assertIn("LAYERS.md:", out)

    def test_graph_lists_edges_and_cycles(self):
        files = dict(CLEAN)
        files["core/tavrixcore/base/b2.cpp"] = '#include "tavrixcore/mid/m.h"\n'
        rc, out = self.run_check(files, "", "--graph")
        self.assertEqual(rc, 0, out)
        self.assertIn("core/base -> core/mid (1): core/tavrixcore/base/b2.cpp:1", out)
        self.assertIn("cycle: core/base core/mid", out)
        files = dict(CLEAN, **PY_CLEAN)
        files["core/tavrixcore/drv/frames.py"] = "from . import user\n"
        rc, out = self.run_check(files, "", "--graph", python=PYTHON)
        self.assertEqual(rc, 0, out)
        self.assertIn("scripts/tool.py -> scripts/helper.py (2): scripts/tool.py:2 scripts/tool.py:3", out)
        self.assertIn("cycle: core/tavrixcore/drv/frames.py core/tavrixcore/drv/user.py", out)


if __name__ == "__main__":
    unittest.main()
