// What a player is told to do about a failure, by the system, the kind of error, the step it
// happened at, whether the program runs with administrator rights, which program runs, and whose
// file it is about.
#pragma once

#include <string>

#include "app/program.hpp"
#include "files/failure.hpp"
#include "os/errors.hpp"

// Whose file a failure is about: the game's, or one of the tool's own (beside the program, or in
// the user's folder of the tool), which no game or launcher holds and which moving the tool moves.
enum class FileOf { Game, Tool };

// The advice, a line or a few; empty when there is nothing to add.
std::string advice_for(os::System system, os::ErrorKind kind, files::Step step, bool elevated,
                       Program program, FileOf file);
