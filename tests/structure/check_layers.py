#!/usr/bin/env python3
"""Keeps the source tree's layers: prints every include that goes against them.

Subsystem folders in order. A core file includes only core headers of folders at
or before its own, never a ui/ or shell/ header, never a QtWidgets or QtGui
header. A ui/ file includes core and ui/ headers of folders at or before its own,
never a shell/ header. shell/ includes anything. No file under src/ passes
MAX_LINES lines.

An include is found as the compiler finds it: a quoted one from the including
file's folder first, then from src/; an angled one from src/. Either kind that
lands in src/ is checked; the others (system and Qt headers, generated files)
are not the tree's.

Usage: check_layers.py [SRC_ROOT]; one line per problem, exit status 1 when any.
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


def resolve(src_root, including_dir, bracket, target):
    """The included file relative to src_root, or None when it is not the tree's."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.join(including_dir, target))
    candidates.append(os.path.join(src_root, target))
    for c in candidates:
        if os.path.isfile(c):
            rel = os.path.relpath(os.path.normpath(c), src_root)
            if rel.startswith(".."):
                return None  # outside src/
            return rel.replace(os.sep, "/")
    return None


def rule_broken(folder, kind, tfolder, tkind):
    """Why a (folder, kind) file may not include a (tfolder, tkind) header, or None."""
    if kind == "shell":
        return None
    if tkind == "shell":
        return f"{kind} file includes a shell header"
    if tfolder not in ORDER:
        return f"includes a header of '{tfolder}', which is not in the layer order"
    if kind == "core" and tkind == "ui":
        return "core file includes a window header"
    if ORDER.index(tfolder) > ORDER.index(folder):
        what = "window header" if tkind == "ui" else "header"
        return f"'{folder}' ({kind}) includes a {what} of the later layer '{tfolder}'"
    return None


def check(src_root):
    problems = []
    gui = gui_headers()
    for dirpath, dirnames, files in os.walk(src_root):
        dirnames.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src_root).replace(os.sep, "/")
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
                included = resolve(src_root, dirpath, bracket, target)
                if included is None:
                    if bracket == "<" and kind == "core":
                        first = target.split("/")[0]
                        if first in GUI_MODULES or ("/" not in target and target in gui):
                            problems.append(f"{where}: core file includes the window header <{target}>")
                    continue
                tfolder, tkind = layer_of(included)
                why = rule_broken(folder, kind, tfolder, tkind)
                if why:
                    shown = f"<{target}>" if bracket == "<" else f'"{target}"'
                    problems.append(f"{where}: {why}: {shown} ({included})")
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
