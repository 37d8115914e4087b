// Saving the game's localized-text file beside the program, then putting the replacement in its
// place.
#pragma once

#include <optional>

#include "core/notices.hpp"
#include "files/place.hpp"

// Backs up the game's file below `install_folder` to the backup beside the program, then
// overwrites it with the replacement that lies in `program_folder`. Tells of a missing
// replacement or game file, and of an old backup kept. Throws Refused when the replacement is
// missing (before any file is written), and a files::Failure when a file the run relies on cannot
// be read or a write fails; the game's file is then as it was, but for a failure at
// Step::DurableInPlace.
//
// The backup keeps the game's own text: over a translation (the replacement, or one that the
// records or the index of `user_folder` know) it is left alone, or made again from a good copy of
// the English below it. Over any other file, an old backup of other bytes is kept, in the user's
// folder or under a numbered name beside the program: the program cannot tell which is the
// original. What was installed is recorded, as the bytes written, before it takes the game file's
// place; a run that fails with the game's file as it was takes the records back.
void replace_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                     const std::optional<files::Place>& user_folder, const Tell& tell);
