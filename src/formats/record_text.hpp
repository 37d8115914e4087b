// The text of the record of installed translations: a header line for whoever opens it, then one
// line for each translation, "<size> <head> <hash>" (the size in decimal, the two hashes in 16
// hexadecimal digits each).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/fingerprint.hpp"

namespace formats {

// The record's text, in the one form the program writes.
std::string record_text(const std::vector<Fingerprint>& installed);

// The fingerprints that a text holds, however a text editor has left it: UTF-8 with or without a
// byte-order mark, or UTF-16 (little or big endian) with one, as Notepad saves "Unicode"; any line
// ends; blanks and tabs around and between the fields; hexadecimal digits of either case; with or
// without the header. A line that does not read (cut short, changed) is passed over.
std::vector<Fingerprint> parse_record(const std::string& text);

// The lines of a text that an editor may have saved in any of those forms, as UTF-8, without
// their ends; blank lines too.
std::vector<std::string> lines_of_text(const std::string& bytes);

// One fingerprint as a record's line gives it, "<size> <head> <hash>", and back: blanks and tabs
// around and between the fields, hexadecimal digits of either case.
std::string fingerprint_text(const Fingerprint& fingerprint);
std::optional<Fingerprint> parse_fingerprint(const std::string& text);

}  // namespace formats
