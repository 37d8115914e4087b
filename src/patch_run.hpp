// What the runs of both programs share: the start and the end of the process, the run lock, the
// install folder found or asked for, and the failure report.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/host.hpp"

// How long a run waits for another one in the same folder before it gives up.
const std::chrono::seconds LONGEST_LOCK_WAIT{60};

// The program's own folder, and the run's lock on it: another run of either program from the same
// folder is waited for (saying so), up to LONGEST_LOCK_WAIT.
std::string start_run();

// The install folder: where the search found it, or else, after the notice, the example and the
// prompt, the line the user types, asked again until something exists at it.
host::Place find_install_folder();

// Runs the program's work, and returns its exit status: 0, or after a failure (an exception) 1,
// with the report on standard error.
int run_and_report(const std::function<void()>& work);
