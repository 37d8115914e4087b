#!/usr/bin/python3
"""Checks that the source tree keeps its layers: each folder of src/ is one layer, and a file
includes only files of its own layer or of layers below it,

    app -> core -> discovery -> files -> os -> formats

with no circle among the files; only os/ includes the system's own headers or asks with #if which
system it is built for. The build chooses some files per system (os/linux/, os/windows/, and those
that CMakeLists.txt beside SOURCE_FOLDER names between if(WIN32) and endif()): a file built for
every system includes none of them. Prints the drawing of the layers' includes.

    check_layers.py SOURCE_FOLDER
"""
import collections
import pathlib
import re
import sys

LAYERS = ["app", "core", "discovery", "files", "os", "formats"]
INCLUDE = re.compile(r'^#include [<"]([^>"]+)[>"]', re.M)
SYSTEM_HEADERS = re.compile(r"^(windows\.h|unistd\.h|fcntl\.h|dirent\.h|pwd\.h|io\.h|sys/.*)$")
CONDITIONAL = re.compile(r"^\s*#\s*if", re.M)


def layer_of(path):
    return path.split("/")[0]


def built_per_system(source):
    """The files (without their ending) that the build chooses by the system it is built for."""
    cmake = (source.parent / "CMakeLists.txt").read_text(encoding="utf-8")
    chosen = set()
    for block in re.findall(r"^if\(WIN32\)\n(.*?)^endif\(\)", cmake, re.M | re.S):
        chosen.update(re.findall(r"src/([a-z]+/[a-z_]+)\.cpp", block))
    return chosen


def is_per_system(name, chosen):
    return name.startswith(("os/linux/", "os/windows/")) or name.rsplit(".", 1)[0] in chosen


def main():
    source = pathlib.Path(sys.argv[1])
    chosen = built_per_system(source)
    problems = []
    arrows = collections.Counter()
    includes = {}
    for file in sorted(source.rglob("*.[ch]pp")):
        name = file.relative_to(source).as_posix()
        layer = layer_of(name)
        if layer not in LAYERS:
            problems.append(f"{name}: in no layer")
            continue
        text = file.read_text(encoding="utf-8")
        ours = []
        for included in INCLUDE.findall(text):
            if layer_of(included) in LAYERS and "/" in included:
                ours.append(included)
                target = layer_of(included)
                if LAYERS.index(target) < LAYERS.index(layer):
                    problems.append(f"{name} includes {included}: a layer above its own")
                if target != layer:
                    arrows[(layer, target)] += 1
            elif SYSTEM_HEADERS.match(included) and layer != "os":
                problems.append(f"{name} includes the system's {included} outside os/")
        if layer != "os" and CONDITIONAL.search(text):
            problems.append(f"{name}: #if outside os/")
        if not is_per_system(name, chosen):
            for included in ours:
                if is_per_system(included, chosen):
                    problems.append(f"{name}, built for every system, includes {included}, "
                                    "built for one")
        includes[name] = ours

    # No circle among the files.
    state = {}

    def visit(name, trail):
        if state.get(name) == "open":
            problems.append("a circle: " + " -> ".join(trail + [name]))
            return
        if state.get(name) == "done":
            return
        state[name] = "open"
        for included in includes.get(name, []):
            visit(included, trail + [name])
        state[name] = "done"

    for name in includes:
        visit(name, [])

    print("includes between layers (how many, per arrow):")
    for (a, b), count in sorted(arrows.items(), key=lambda item: (LAYERS.index(item[0][0]),
                                                                    LAYERS.index(item[0][1]))):
        print(f"  {a:9} -> {b:9} {count}")
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        sys.exit(1)
    print(f"ok: {len(includes)} files, every include downward, no circle, "
          f"{len(chosen)} chosen per system beside os/linux/ and os/windows/, included only there")


if __name__ == "__main__":
    main()
