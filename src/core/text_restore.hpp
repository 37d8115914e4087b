// Putting the game's original text back: the English below the translation in the game's file,
// from the backup beside the program or another good copy of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/notices.hpp"
#include "files/place.hpp"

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
    // The game's file was missing (its folder there), and is the original again.
    bool was_missing;
};

// Puts the game's original text back in the game's file below `install_folder`, from the program
// in `program_folder`, whose user's folder of the tool is `user_folder`. Over a translation (the
// replacement beside the program, or one that a record or the index lists), and where the game's
// file is missing, it puts back the English that the index knows below it, from the first copy
// that holds it (the backup beside the program, the user's copy, another folder's backup); where
// the index knows none, the backup beside the program. Over any other file, only where the tool
// keeps that file's bytes in a copy (a backup, an older backup kept beside it, a user's copy): else
// it is the game's own newer file, which the older English could break. Every copy is checked as
// it is written: a damaged one never goes into the game.
//
// Throws Refused before anything is written: where there is no good copy (Damaged, naming the
// damaged ones), no backup (NothingToUndo where the game's file is no translation either), a
// backup that is itself a translation, a game's file that is the game's own (GameNotOurs), or an
// index that cannot tell which of two games' English it is (TwoGames, naming their copies). A
// refusal for want of a backup names the older backups kept beside the program, which may hold
// the original. Throws a files::Failure when a file cannot be read or the write fails.
Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder);
