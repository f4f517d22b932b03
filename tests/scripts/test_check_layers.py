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


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files, exceptions="", *extra, public=PUBLIC):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "LAYERS.md"), "w", encoding="utf-8") as f:
                f.write(LAYERS.format(exceptions=exceptions, public=public))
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

    def test_graph_lists_edges_and_cycles(self):
        files = dict(CLEAN)
        files["core/tavrixcore/base/b2.cpp"] = '#include "tavrixcore/mid/m.h"\n'
        rc, out = self.run_check(files, "", "--graph")
        self.assertEqual(rc, 0, out)
        self.assertIn("core/base -> core/mid (1): core/tavrixcore/base/b2.cpp:1", out)
        self.assertIn("cycle: core/base core/mid", out)


if __name__ == "__main__":
    unittest.main()
