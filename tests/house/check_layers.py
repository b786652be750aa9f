"""The layers point one way: the core includes neither the window, the command line nor Qt; the command line
includes no window; inside the core only the application folder includes the session, which composes the
subsystems and belongs to none of them. Every include of a program header names its layer ("core/...",
"gui/..."), so this reads the includes of each layer's files and refuses one that points up.

Usage: check_layers.py SOURCE-DIR
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# Layer folder -> what its files may not include: program headers by prefix, system headers by pattern.
RULES = {
    "core": (("gui/", "cli/", "keyring/", "qttext/"), re.compile(r"^Q|^qt|/Q")),
    "cli": (("gui/",), re.compile(r"^QtWidgets|^QWidget|^QApplication")),
}

# Program headers that only one folder of a layer may include: header -> (layer, the includers' folder).
ONLY_FROM = {
    "core/app/Session.h": ("core", "core/app/"),
}


def includes(source, layer):
    """Each include of the layer's files: (file inside src, the file as shown, kind, name)."""
    src = pathlib.Path(source) / "src"
    for path in sorted((src / layer).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            yield path.relative_to(src).as_posix(), path.relative_to(source), kind, name


def main(source):
    bad = []
    for layer, (program, system) in RULES.items():
        for _, shown, kind, name in includes(source, layer):
            if (kind == '"' and name.startswith(program)) or (kind == "<" and system.search(name)):
                bad.append(f"{shown}: includes {kind}{name}")
    for header, (layer, folder) in ONLY_FROM.items():
        for inside, shown, kind, name in includes(source, layer):
            if kind == '"' and name == header and not inside.startswith(folder):
                bad.append(f"{shown}: includes {kind}{name}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
