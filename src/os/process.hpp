// The process: its state, its own folder and rights, its environment, and its threads' waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/errors.hpp"

namespace os {

// Puts the process into the state the run needs (on Windows: no "no disk in drive" dialog
// boxes). Called once, first thing.
void prepare_process();

// The absolute path of the folder holding the program's own file, links resolved, without a
// trailing separator unless it is a root. On failure `folder` names what was asked, for a report.
Error get_program_folder(std::string& folder);

// The process runs with administrator rights.
bool is_elevated();

// An environment variable that is set and not empty.
std::optional<std::string> environment_variable(const char* name);

// The folder where programs keep a user's own data (Windows: %LOCALAPPDATA%; Linux:
// $XDG_DATA_HOME, else ~/.local/share); nothing when the system names none.
std::optional<std::string> user_data_folder();

// A number that no other process running now has.
unsigned long process_id();

// A thread that waits in a call on the system can be woken, on Windows, by cancelling its
// synchronous I/O: this is the calling thread's handle for that (0 where there is none), which
// release_thread gives back.
std::intptr_t this_thread_for_cancelling();
void cancel_waiting_io(std::intptr_t thread);
void release_thread(std::intptr_t thread);

}  // namespace os
