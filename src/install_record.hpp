// The record, beside the program, of every replacement that the tool has installed from its
// folder. A game's file that equals one of them is a translation, never the game's own text: it is
// never saved as the original, and the restore may put the original back over it.
#pragma once

#include <string>
#include <vector>

#include "host/host.hpp"

// The record's name, with its leading backslash.
extern const char* const RECORD_NAME;

// What the record holds. Nothing when it is missing, too large to be one, or holds nothing that
// reads as a fingerprint; a line that does not read is passed over. Throws when it is there but
// cannot be read: the run must not take "cannot tell" for "not a translation".
std::vector<host::Fingerprint> read_record(const host::Place& record);

// The record's text, and the fingerprints that a text holds.
std::string record_text(const std::vector<host::Fingerprint>& installed);
std::vector<host::Fingerprint> parse_record(const std::string& text);

// True when the file is one of the recorded. Only a file of a recorded size and head is read
// whole.
bool is_recorded(const std::vector<host::Fingerprint>& installed, const host::Place& file);

// Writes the record with the replacement added, unless it is there already.
void add_to_record(std::vector<host::Fingerprint> installed, const host::Fingerprint& replacement,
                   const host::Place& record);
