// Putting the game's original text back: the backup beside the program over the game's file.
#pragma once

#include <string>

#include "host/host.hpp"

// Puts the backup beside the program in `program_folder` back over the game's file below
// `install_folder`, keeping the backup. Returns false, and changes nothing, when the game's file
// already holds the backup's bytes. Throws std::runtime_error, before anything is written, when
// there is no backup or it cannot be read, and when the game's file is neither the backup nor a
// translation that the record lists: the game has changed the file since the backup was made,
// and the older backup could break it. Throws too when the write fails.
bool restore_the_bin(const host::Place& install_folder, const std::string& program_folder);
