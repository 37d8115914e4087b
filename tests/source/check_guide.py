#!/usr/bin/python3
"""Checks that the players' guide quotes the program exactly: every message quoted in the guide
(four blanks, then the message in 「」; a message of several lines goes on, each line after its
first indented by six blanks) is one the program can print, and every message that the program can
print is quoted. Every line of every message fits a console 80 columns wide, where a Chinese
character takes two; every line of the guide fits 78 (Notepad's window, and a console with room for
the quote marks). A release's name in the guide (ouo-patch-<version>-...) carries the project's
version.

    check_guide.py GUIDE SOURCE_FOLDER

The program's messages are its constants whose names say so (..._NOTICE, EXAMPLE_PATH, PROMPT,
REFUSAL, COMPLETION, ..._WARNING, ..._ADVICE, ..._REASON, ERROR_PREFIX), read from the sources:
string literals, joined where they are split, with their escapes and the line breaks around the
text taken away.
"""
import pathlib
import re
import sys
import unicodedata

DECLARED = re.compile(r"extern const char\* const ([A-Z_]+);")
CONSTANT = re.compile(r'const char\* const ([A-Z_]+) =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
MESSAGE_NAME = re.compile(
    r"(NOTICE|EXAMPLE_PATH|PROMPT|REFUSAL|COMPLETION|WARNING|ADVICE|REASON|ERROR_PREFIX)$")
QUOTED_START = re.compile(r"^    「(.*)$")
QUOTED_MORE = re.compile(r"^      (\S.*)$")
CONSOLE_COLUMNS = 80
GUIDE_COLUMNS = 78
RELEASE_NAME = re.compile(r"ouo-patch-(\d+\.\d+\.\d+)-")
PROJECT_VERSION = re.compile(r"project\(\w+ VERSION (\d+\.\d+\.\d+)")
ESCAPES = {"\\": "\\", '"': '"', "n": "\n", "t": "\t", "r": "\r"}


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), literal)


def program_messages(source_folder):
    messages = {}
    for source in sorted(pathlib.Path(source_folder).rglob("*.cpp")):
        for name, literals in CONSTANT.findall(source.read_text(encoding="utf-8")):
            if MESSAGE_NAME.search(name):
                text = "".join(unescape(part) for part in LITERAL.findall(literals))
                messages[text.strip("\n")] = f"{source.name}: {name}"
    return messages


def unread_messages(source_folder, messages):
    """The messages that texts.hpp declares and the reading of the sources did not find."""
    header = pathlib.Path(source_folder, "app", "texts.hpp").read_text(encoding="utf-8")
    declared = {name for name in DECLARED.findall(header) if MESSAGE_NAME.search(name)}
    read = {where.split(": ")[1] for where in messages.values()}
    return sorted(declared - read)


def quoted_messages(lines):
    quoted = []
    for number, line in enumerate(lines):
        start = QUOTED_START.match(line)
        if not start:
            continue
        message = [start.group(1)]
        for more in lines[number + 1:]:
            if not QUOTED_MORE.match(more):
                break
            message.append(QUOTED_MORE.match(more).group(1))
        text = "\n".join(message)
        if text.endswith("」"):
            quoted.append(text[:-1])
    return quoted


def columns(line):
    # Ambiguous characters (…, →) take two columns in a Traditional Chinese console.
    return sum(2 if unicodedata.east_asian_width(c) in "WFA" else 1 for c in line)


def main():
    guide, source_folder = sys.argv[1], sys.argv[2]
    messages = program_messages(source_folder)
    lines = pathlib.Path(guide).read_text(encoding="utf-8").splitlines()
    quoted = quoted_messages(lines)
    problems = [f"the guide quotes what the program never prints: 「{q}」"
                for q in quoted if q not in messages]
    problems += [f"the guide does not explain {where}: 「{text}」"
                 for text, where in messages.items() if text not in quoted]
    problems += [f"a line of {where} takes {columns(line)} columns, not fewer than "
                 f"{CONSOLE_COLUMNS}: {line}"
                 for text, where in messages.items() for line in text.split("\n")
                 if columns(line) >= CONSOLE_COLUMNS]
    problems += [f"the message {name} was not read from the sources"
                 for name in unread_messages(source_folder, messages)]
    problems += [f"line {number} of the guide takes {columns(line)} columns, more than "
                 f"{GUIDE_COLUMNS}: {line}"
                 for number, line in enumerate(lines, 1) if columns(line) > GUIDE_COLUMNS]
    cmake = pathlib.Path(source_folder, "..", "CMakeLists.txt").read_text(encoding="utf-8")
    version = PROJECT_VERSION.search(cmake).group(1)
    problems += [f"the guide names version {named}, the project's is {version}"
                 for line in lines for named in RELEASE_NAME.findall(line) if named != version]
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        sys.exit(1)
    print(f"ok: the guide quotes all {len(messages)} messages of the program, each exactly")


if __name__ == "__main__":
    main()
