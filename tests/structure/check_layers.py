#!/usr/bin/env python3
"""Keeps the source tree's layers: prints every include that goes against them.

Core folders in order; a core file includes only core folders at or before its
own, never a ui/ or shell/ header, never a QtWidgets or QtGui header. A ui/
file includes core and ui/ headers. shell/ includes anything. No file under
src/ passes MAX_LINES lines.
"""
import os
import re
import sys

ORDER = ["platform", "app", "catalogue", "ingest", "browser", "records", "maintenance",
         "fileops", "reports", "net", "tools"]
MAX_LINES = 800
QT_INCLUDE_ROOTS = ["/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6"]
GUI_MODULES = ["QtWidgets", "QtGui", "QtOpenGL", "QtOpenGLWidgets", "QtPrintSupport"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def gui_headers():
    names = set()
    for root in QT_INCLUDE_ROOTS:
        for module in GUI_MODULES:
            folder = os.path.join(root, module)
            if os.path.isdir(folder):
                names.update(n for n in os.listdir(folder) if not n.endswith(".h") or n.startswith("q"))
    return names


def layer_of(rel):
    """(folder, kind) of a path relative to src/: kind is core, ui or shell."""
    parts = rel.split("/")
    if parts[0] == "shell":
        return "shell", "shell"
    kind = "ui" if len(parts) > 2 and parts[1] == "ui" else "core"
    return parts[0], kind


def check(src_root):
    problems = []
    gui = gui_headers()
    for dirpath, _, files in os.walk(src_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src_root)
            folder, kind = layer_of(rel)
            with open(path, encoding="utf-8") as f:
                lines = f.readlines()
            if len(lines) > MAX_LINES:
                problems.append(f"{path}:{len(lines)}: {len(lines)} lines, more than {MAX_LINES}; split it")
            if kind != "shell" and folder not in ORDER:
                problems.append(f"{path}:1: folder '{folder}' is not in the layer order")
                continue
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                bracket, target = m.groups()
                where = f"{path}:{number}"
                if bracket == "<":
                    first = target.split("/")[0]
                    is_gui = first in GUI_MODULES or ("/" not in target and target in gui)
                    if kind == "core" and is_gui:
                        problems.append(f"{where}: core file includes the window header <{target}>")
                    continue
                if not os.path.exists(os.path.join(src_root, target)):
                    continue  # generated or local to the folder
                tfolder, tkind = layer_of(target)
                if kind == "shell":
                    continue
                if tkind == "shell":
                    problems.append(f"{where}: {kind} file includes the shell header \"{target}\"")
                elif kind == "core" and tkind == "ui":
                    problems.append(f"{where}: core file includes the window header \"{target}\"")
                elif kind == "core" and ORDER.index(tfolder) > ORDER.index(folder):
                    problems.append(f"{where}: '{folder}' includes \"{target}\" of the later layer '{tfolder}'")
    return problems


def main():
    src_root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    problems = check(os.path.normpath(src_root))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
