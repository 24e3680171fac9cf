"""The library's layers as the README's layout table gives them, against the #include lines of
code/: a module may include the modules of its own layer and of the layers before it, and no
later one, except for the few uses listed in ALLOWED, each with its reason. The check fails on
an include of a later layer that is not listed, on a file of code/ that is in no layer, and on
a listed exception that no file makes any more (so the list shrinks as the code is mended).

usage: layers.py bin-dir source-dir
"""

import os
import re
import sys

# (including module, included module): why the use of a later layer stays. None is left.
ALLOWED = {}

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def layer_table(readme):
    """The layers in order and the layer of each module, from the table under '| layer |'."""
    layers, where = [], {}
    rows = iter(readme.splitlines())
    for line in rows:
        if line.startswith("| layer |"):
            break
    else:
        sys.exit("README.md has no layer table")
    for line in rows:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if set(cells[0]) <= set("-"):
            continue
        layers.append(cells[0])
        for name in re.findall(r"`([^`]+)`", cells[1]):
            where[name] = len(layers) - 1
    return layers, where


def module_of(file, where):
    """The table's name for a file of code/ (a module's .cpp and .h share it), or None."""
    base = os.path.basename(file)
    if base.endswith("-main.cpp"):
        return "*-main.cpp"
    if base in where:
        return base
    stem = os.path.splitext(base)[0]
    return stem if stem in where else None


def main():
    source = sys.argv[2]
    code = os.path.join(source, "code")
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        layers, where = layer_table(f.read())
    files = sorted(f for f in os.listdir(code) if f.endswith((".cpp", ".h")))
    faults, used = [], set()
    for f in files:
        m = module_of(f, where)
        if m is None:
            faults.append(f"code/{f} is in no layer of the README's table")
            continue
        with open(os.path.join(code, f), encoding="utf-8") as src:
            for n, line in enumerate(src, 1):
                inc = INCLUDE.match(line)
                if not inc or not os.path.exists(os.path.join(code, inc.group(1))):
                    continue
                t = module_of(inc.group(1), where)
                if t is None or where[t] <= where[m]:
                    continue
                if (m, t) in ALLOWED:
                    used.add((m, t))
                    continue
                faults.append(f"code/{f}:{n}: {m} ({layers[where[m]]}) includes {inc.group(1)} "
                              f"of the later layer {layers[where[t]]}")
    for m, t in sorted(set(ALLOWED) - used):
        faults.append(f"the allowed use of {t} by {m} is no longer made: drop it from ALLOWED")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
