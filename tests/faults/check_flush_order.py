#!/usr/bin/python3
"""Checks, in an strace record of one run (strace -f -y), the order that makes every copy survive
a power loss: each new file is flushed after its last write and before it is renamed into place,
and the folder of each rename is flushed after it: before the run's last rename (the game's file
taking its new text, which must find everything else on the disk) and, for that one, before the
program writes to its standard output again (the completion line). Renames into one folder may
share one flush of it. A file kept aside under a new name (an older backup) is renamed only once
the new file that takes its place is flushed: until then, the old one is the only copy on the
disk. A second name given to a file (a link) is a rename of its own: its folder is flushed after
it in the same way.

    check_flush_order.py TRACE [EXPECTED_RENAMES_AND_LINKS]
"""
import os
import re
import sys

CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+)")
FD_PATH = re.compile(r"(\d+)<([^>]*)>")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def is_partial(path):
    return os.path.basename(path).startswith(".") and path.endswith(".ouo-partial")


def new_file_of(path, flushed):
    """A flushed new file that is to take the path's place."""
    start = "." + os.path.basename(path) + "."
    return any(os.path.dirname(new) == os.path.dirname(path) and
               os.path.basename(new).startswith(start) for new in flushed)


def nth_fd(args, n):
    """The descriptor and path of the nth descriptor argument (strace -y shows both)."""
    found = FD_PATH.findall(args)
    return (int(found[n][0]), found[n][1]) if len(found) > n else (None, "")


def last_rename(lines):
    """The number of the line of the run's last rename: the game's file taking its new text."""
    last = None
    for number, line in enumerate(lines, 1):
        match = CALL.match(line)
        if match and match.group(1).startswith("rename") and int(match.group(3)) == 0:
            last = number
    return last


def check(lines, expected_renames):
    flushed = set()  # new files flushed since their last write
    unflushed = []  # the folders of renames and links since they were last flushed
    final = last_rename(lines)
    renames = 0
    for number, line in enumerate(lines, 1):
        match = CALL.match(line)
        if not match:
            continue
        name, args, result = match.group(1), match.group(2), int(match.group(3))
        where = f"line {number}: {line.strip()}"
        if name in ("open", "openat") and "O_CREAT" in args and result >= 0:
            flushed.discard(QUOTED.search(args).group(1))
        elif name in ("write", "copy_file_range", "sendfile", "fallocate"):
            fd, path = nth_fd(args, 1 if name == "copy_file_range" else 0)
            flushed.discard(path)
            if name == "write" and fd == 1 and final is not None and number > final and unflushed:
                return f"output went on before the folder {unflushed[0]} was flushed ({where})"
        elif name in ("fsync", "fdatasync") and result == 0:
            _, path = nth_fd(args, 0)
            if is_partial(path):
                flushed.add(path)
            elif path in unflushed:
                unflushed.remove(path)
        elif name.startswith("rename") and result == 0:
            source, target = QUOTED.findall(args)[:2]
            if not is_partial(source):
                if not new_file_of(source, flushed):
                    return f"{source} was kept aside before its new file was flushed ({where})"
            elif source not in flushed:
                return f"{source} was renamed before it was flushed ({where})"
            if number == final and unflushed:
                return f"the folder {unflushed[0]} was not flushed before the last rename ({where})"
            if os.path.dirname(target) not in unflushed:
                unflushed.append(os.path.dirname(target))
            renames += 1
        elif name in ("link", "linkat") and result == 0:
            folder = os.path.dirname(QUOTED.findall(args)[-1])
            if folder not in unflushed:
                unflushed.append(folder)
            renames += 1
    if unflushed:
        return f"the folder {unflushed[0]} was not flushed after its rename"
    if renames != expected_renames:
        return f"{renames} renames and links, where the run makes {expected_renames}"
    return None


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as trace:
        problem = check(trace.readlines(), int(sys.argv[2]) if len(sys.argv) > 2 else 2)
    if problem:
        print("FAILED: " + problem)
        sys.exit(1)
    print("ok: every new file flushed before its rename, every folder after it")


if __name__ == "__main__":
    main()
