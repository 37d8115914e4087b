#!/usr/bin/python3
"""Checks, in an strace record of one run (strace -f -y), the order that makes every copy survive
a power loss: each new file is flushed after its last write and before it is renamed into place,
and the folder of each rename is flushed after it, before the next copy starts and before the
program writes to its standard output again (the completion line). A file kept aside under a new
name (an older backup) is renamed only once the new file that takes its place is flushed: until
then, the old one is the only copy on the disk. A second name given to a file (a link) is a
rename of its own: its folder is flushed after it in the same way.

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


def check(lines, expected_renames):
    flushed = set()  # new files flushed since their last write
    unflushed_folder = None  # the folder of the last rename, until it is flushed
    renames = 0
    for number, line in enumerate(lines, 1):
        match = CALL.match(line)
        if not match:
            continue
        name, args, result = match.group(1), match.group(2), int(match.group(3))
        where = f"line {number}: {line.strip()}"
        if name in ("open", "openat") and "O_CREAT" in args and result >= 0:
            path = QUOTED.search(args).group(1)
            if is_partial(path) and unflushed_folder is not None:
                return f"a new copy began before the folder {unflushed_folder} was flushed ({where})"
            flushed.discard(path)
        elif name in ("write", "copy_file_range", "sendfile", "fallocate"):
            fd, path = nth_fd(args, 1 if name == "copy_file_range" else 0)
            flushed.discard(path)
            if name == "write" and fd == 1 and unflushed_folder is not None:
                return f"output went on before the folder {unflushed_folder} was flushed ({where})"
        elif name in ("fsync", "fdatasync") and result == 0:
            _, path = nth_fd(args, 0)
            if is_partial(path):
                flushed.add(path)
            elif path == unflushed_folder:
                unflushed_folder = None
        elif name.startswith("rename") and result == 0:
            source, target = QUOTED.findall(args)[:2]
            if not is_partial(source):
                if not new_file_of(source, flushed):
                    return f"{source} was kept aside before its new file was flushed ({where})"
            elif source not in flushed:
                return f"{source} was renamed before it was flushed ({where})"
            if unflushed_folder is not None:
                return f"the folder {unflushed_folder} was never flushed ({where})"
            unflushed_folder = os.path.dirname(target)
            renames += 1
        elif name in ("link", "linkat") and result == 0:
            target = QUOTED.findall(args)[-1]
            if unflushed_folder is not None:
                return f"the folder {unflushed_folder} was never flushed ({where})"
            unflushed_folder = os.path.dirname(target)
            renames += 1
    if unflushed_folder is not None:
        return f"the folder {unflushed_folder} was not flushed after its rename"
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
