// Saving the game's localized-text file beside the program, then putting the replacement in its
// place.
#pragma once

#include <string>

// The game's data folder below the install folder, with its leading backslash.
extern const char* const SUFFIX;

// The name of both the replacement and the game's file, with its leading backslash.
extern const char* const FILE_NAME;

// The name of the backup beside the program, with its leading backslash.
extern const char* const BACKUP_NAME;

// Backs up the game's file below `install_folder` to the backup beside the program, then
// overwrites it with the replacement that lies in `program_folder`. Warns "SRC DNE" / "DEST DNE"
// on standard output for a missing replacement / game file. Throws std::runtime_error when the
// replacement is missing (after the warnings, before any file is written), when the game's file
// and the replacement cannot be compared (before any file is written), or when a copy fails.
// The backup is left alone when the game's file already holds the replacement's bytes, so that a
// second run never replaces the game's original with the replacement.
void replace_the_bin(const std::string& install_folder, const std::string& program_folder);
