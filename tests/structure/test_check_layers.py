#!/usr/bin/env python3
"""The layer check run on small trees: each way of breaking a layer is caught, a
tree that keeps them passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# A tree that keeps every rule, in the forms the real one uses.
CLEAN = {
    "platform/Paths.h": "#pragma once\n#include <QString>\n",
    "app/Ini.h": '#pragma once\n#include "platform/Paths.h"\n',
    "app/Ini.cpp": '#include "Ini.h"\n#include <platform/Paths.h>\n#include <vector>\n',
    "browser/Query.h": '#pragma once\n#include "app/Ini.h"\n',
    "browser/Query.cpp": '#include "Query.h"\n#include "../app/Ini.h"\n#include "Query.moc"\n',
    "browser/ui/Panel.h": '#pragma once\n#include <QWidget>\n#include "browser/Query.h"\n',
    "browser/ui/Panel.cpp": '#include "Panel.h"\n#include "../Query.h"\n#include "app/Ini.h"\n',
    "records/Cmd.h": '#pragma once\n#include "browser/Query.h"\n',
    "records/ui/Act.cpp": '#include "browser/ui/Panel.h"\n#include "records/Cmd.h"\n',
    "shell/ui/Main.cpp": '#include "records/ui/Act.h"\n#include "browser/ui/Panel.h"\n',
    "records/ui/Act.h": '#pragma once\n#include "records/Cmd.h"\n',
    "shell/main.cpp": '#include "ui/Main.h"\n#include "shell/ui/Main.h"\n',
    "shell/ui/Main.h": "#pragma once\n",
}

# (what, file, its text): each adds one broken rule to the clean tree.
BROKEN = [
    ("core file, quoted include of its own ui/ folder from its folder",
     "browser/Sort.cpp", '#include "ui/Panel.h"\n'),
    ("core file, relative quoted include of a later layer",
     "browser/Sort.cpp", '#include "../records/Cmd.h"\n'),
    ("ui file, relative quoted include of a later layer's ui",
     "browser/ui/Tree.cpp", '#include "../../records/ui/Act.h"\n'),
    ("ui file, relative quoted include of a shell header",
     "records/ui/Dlg.cpp", '#include "../../shell/ui/Main.h"\n'),
    ("core file in a subfolder, quoted \"../ui/\" include",
     "records/detail/Undo.cpp", '#include "../ui/Act.h"\n'),
    ("core file, angled include of a later layer",
     "browser/Sort.cpp", "#include <records/Cmd.h>\n"),
    ("ui file, angled include of a later layer's ui",
     "browser/ui/Tree.cpp", "#include <records/ui/Act.h>\n"),
    ("ui file includes a later layer's ui header",
     "browser/ui/Tree.cpp", '#include "records/ui/Act.h"\n'),
    ("ui file includes a later layer's core header",
     "browser/ui/Tree.cpp", '#include "records/Cmd.h"\n'),
    ("core file includes a ui header of an earlier layer",
     "records/Undo.cpp", '#include "browser/ui/Panel.h"\n'),
    ("core file includes a later core header",
     "app/Cfg.cpp", '#include "browser/Query.h"\n'),
    ("ui file includes a shell header",
     "browser/ui/Tree.cpp", '#include "shell/ui/Main.h"\n'),
    ("core file includes a window toolkit header",
     "browser/Sort.cpp", "#include <QtWidgets/QWidget>\n"),
    ("file in a folder outside the order",
     "misc/Thing.cpp", "#include <vector>\n"),
    ("file over the line limit",
     "app/Long.cpp", "// filler\n" * 801),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            result = run_check(root)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertEqual(result.stdout, "")

    def test_each_broken_rule_is_one_line_and_fails(self):
        for what, rel, text in BROKEN:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                write_tree(root, CLEAN)
                write_tree(root, {rel: text})
                result = run_check(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                found = [l for l in result.stdout.splitlines() if not l.endswith("layer problem(s)")]
                self.assertEqual(len(found), 1, result.stdout)
                self.assertTrue(found[0].startswith(os.path.join(root, rel) + ":"), found[0])


if __name__ == "__main__":
    unittest.main()
