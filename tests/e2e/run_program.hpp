// Starting a program with piped standard streams and collecting what it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Outcome {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // "NAME=value", added to this process's environment
    std::string working_folder;
    std::string input;
    bool as_nobody = false;     // when run as root: drop to uid/gid 65534, as an ordinary user
    long file_size_limit = -1;  // bytes a file may grow to, as on a full disk; -1 for no limit
    int timeout_seconds = 120;
};

// Runs the program to its end (killing it after the time-out) and returns what it did.
Outcome run_program(const Launch& launch);

// Starts the program and returns at once, with its standard output going to `output_file`, and
// its standard input read from `input` (a descriptor, which the call closes), or else empty.
pid_t start_program(const Launch& launch, const std::string& output_file, int input = -1);

// The uid and gid that an "as_nobody" launch runs as.
const int NOBODY = 65534;
