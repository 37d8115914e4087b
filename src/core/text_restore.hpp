// Putting the game's original text back: the backup beside the program over the game's file.
#pragma once

#include <optional>

#include "core/notices.hpp"
#include "files/place.hpp"

#include <string>
#include <vector>

struct Restored {
    enum How {
        PutBack,       // the original is in the game again
        AlreadyThere,  // the game's file already held the backup's bytes; nothing was written
    };
    How how;
    // Where the original was taken from when it was not the backup beside the program: the
    // user's copy, or another tool folder's backup.
    std::optional<std::string> from;
    // When the backup beside the program was put back: the older backups kept beside it, one of
    // which may be the original where the install could not tell.
    std::vector<std::string> kept;
};

// Puts the game's original text back over the translation in the game's file below
// `install_folder`, keeping every copy of it: the backup beside the program in `program_folder`,
// unless the index in `user_folder` knows another original below this translation (the game was
// updated since, or the backup is gone or is itself a translation) and a copy of it. A
// translation is the replacement beside the program, or one that a record (this folder's, or the
// user's own) or the index lists. Throws Refused, before anything is written: when there is no
// backup and no copy (NothingToUndo when the game's file is no translation either); when the
// backup is itself a translation; and when the game's file is neither the backup nor a
// translation (it may be the game's own newer file, which the older backup could break). A refusal
// names the older backups kept beside the program, which may hold the original. Throws a
// files::Failure when a file cannot be read or the write fails.
Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder);
