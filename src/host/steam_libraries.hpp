// Steam's list of its game libraries (steamapps/libraryfolders.vdf), as the Linux host reads it to
// find Proton prefixes. No library of the machine reads this format, so the host does, in the few
// lines it needs.
#pragma once

#include <string>
#include <vector>

// The "path" values of the text, in order. The text is Valve's KeyValues format: quoted keys and
// values with backslash escapes, nested in braces, with // comments. Whatever is malformed
// (unbalanced braces, a quote left open, a stray byte) costs only the pairs it breaks. Empty paths,
// and paths with a NUL, are left out.
std::vector<std::string> read_library_paths(const std::string& text);
