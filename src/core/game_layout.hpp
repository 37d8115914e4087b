// Where the game keeps its text below the publisher folder, and the names of the files the tool
// keeps. Every piece is written with its leading backslash and without a trailing one, so that
// pieces join by plain appending.
#pragma once

#include <string>
#include <vector>

#include "files/place.hpp"

// The game's data folder below the install folder.
extern const char* const SUFFIX;

// The name of both the replacement and the game's file.
extern const char* const FILE_NAME;

// The backup of the game's own file, beside the program.
extern const char* const BACKUP_NAME;

// The record of the translations the tool has installed, beside the program and in the user's
// own folder.
extern const char* const RECORD_NAME;

// The user's own folder of the tool, in the folder where programs keep a user's data.
extern const char* const USER_FOLDER_NAME;

// The user's copies of the game's originals, in the user's folder, and their index there.
extern const char* const ORIGINALS_FOLDER_NAME;
extern const char* const ORIGINALS_INDEX_NAME;

// The game's file below the install folder.
files::Place game_file_of(const files::Place& install_folder);

// An older backup kept beside the program, the nth: "\OuO_bkup.1.bin", "\OuO_bkup.2.bin", ...
std::string kept_backup_name(int number);

// Those of the names (in the program's folder) that are such backups, in the order of their
// numbers.
std::vector<std::string> kept_backup_names(const std::vector<std::string>& names);
