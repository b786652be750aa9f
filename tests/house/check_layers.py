"""The layers point one way: the core includes neither the window, the command line nor Qt; the command line
includes no window. Every include of a program header names its layer ("core/...", "gui/..."), so this reads
the includes of each layer's files and refuses one that points up.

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


def main(source):
    bad = []
    for layer, (program, system) in RULES.items():
        for path in sorted((pathlib.Path(source) / "src" / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if (kind == '"' and name.startswith(program)) or (kind == "<" and system.search(name)):
                    bad.append(f"{path.relative_to(source)}: includes {kind}{name}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
