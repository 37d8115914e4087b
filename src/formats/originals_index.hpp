// The text of the index of the game's originals that the tool keeps in the user's folder: a header
// line for whoever opens it, then one line for each install, its fields between tabs:
//   <installed> <original> <saved at> <game file> <backup>
// the translation installed and the game's original file that it replaced (each as a record's
// line gives a fingerprint), when that original was first saved (UTC, as 2026-12-16T02:31:22Z),
// the game's file, and a backup beside a tool that held the original too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/fingerprint.hpp"

namespace formats {

struct IndexEntry {
    Fingerprint installed;
    Fingerprint original;
    std::string saved_at;
    std::string game_file;
    std::string backup;
};

// The index's text, in the one form the program writes.
std::string index_text(const std::vector<IndexEntry>& entries);

// The entries that a text holds, in their order, however a text editor has left it (as a record
// of installed translations is read: UTF-8 or UTF-16, any line ends, blank lines); a line that
// does not read (cut short, changed) is passed over. Nothing when the text is in a form this
// program cannot read (another encoding: bytes that are no UTF-8, or NULs), which it must not
// write over.
std::optional<std::vector<IndexEntry>> parse_index(const std::string& text);

// The moment, given in seconds since 1970 (UTC), as the index writes it.
std::string utc_text(std::int64_t seconds);

// The name of the user's copy of an original: "<size>-<head>-<hash>.bin", the hashes in 16
// hexadecimal digits each.
std::string original_file_name(const Fingerprint& original);

}  // namespace formats
