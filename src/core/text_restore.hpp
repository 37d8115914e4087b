// Putting the game's original text back: the backup beside the program over the game's file.
#pragma once

#include <optional>

#include "core/notices.hpp"
#include "files/place.hpp"

enum class Restored {
    PutBack,       // the backup is in the game again
    AlreadyThere,  // the game's file already held the backup's bytes; nothing was written
};

// Puts the backup beside the program in `program_folder` back over the game's file below
// `install_folder`, keeping the backup, only when that puts the game's own text back over a
// translation. A translation is the replacement beside the program, or one that a record lists
// (this folder's, or the user's own in `user_folder`). Throws Refused, before anything is
// written: when there is no backup (NothingToUndo when the game's file is no translation either);
// when the backup is itself a translation; and when the game's file is neither the backup nor a
// translation (it may be the game's own newer file, which the older backup could break). A refusal
// names the older backups kept beside the program, which may hold the original. Throws a
// files::Failure when a file cannot be read or the write fails.
Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder);
