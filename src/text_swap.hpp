// Saving the game's localized-text file beside the program, then putting the replacement in its
// place.
#pragma once

#include <string>

#include "host/host.hpp"

// The game's data folder below the install folder, with its leading backslash.
extern const char* const SUFFIX;

// The name of both the replacement and the game's file, with its leading backslash.
extern const char* const FILE_NAME;

// The name of the backup beside the program, with its leading backslash.
extern const char* const BACKUP_NAME;

// The game's file below the install folder.
host::Place game_file_of(const host::Place& install_folder);

// Backs up the game's file below `install_folder` to the backup beside the program, then
// overwrites it with the replacement that lies in `program_folder`. Warns "SRC DNE" / "DEST DNE"
// on standard output for a missing replacement / game file. Throws std::runtime_error when the
// replacement is missing (after the warnings, before any file is written), when the game's file,
// the replacement or the record cannot be read (before any file is written), or when a write
// fails.
//
// The backup keeps the game's own text: it is left alone when the game's file is a translation,
// that is the replacement itself (an earlier run installed it) or one that the record beside the
// program lists (an earlier version of it). The replacement is added to the record before the
// game's file is touched.
void replace_the_bin(const host::Place& install_folder, const std::string& program_folder);
