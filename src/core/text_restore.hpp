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

// Puts the game's original text back below `install_folder`. Over a translation, and where the
// game's file is missing, the English the index knows below it, from its first good copy (else
// the backup beside the program); over any other file, only where the tool keeps that file's
// bytes elsewhere: else it is the game's own newer file. A damaged copy never goes in.
//
// Throws Refused before anything is written: no good copy (Damaged), no backup (NothingToUndo
// where the game holds no translation either), a backup that is a translation, the game's own file
// (GameNotOurs), two games' English (TwoGames); a refusal for want of a backup names the older
// backups kept beside the program. Throws a files::Failure when a file cannot be read or written,
// and where the copy put into the game holds other bytes than it was checked to hold a moment
// before (Reason::Changed); the game's file is then as it was.
Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder);
