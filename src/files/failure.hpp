// A failure of the files layer, as it travels up to the programs, which alone turn it into words:
// the place it happened at (none where the step names it: standard input, the program's own
// file), the step of the work, and the system's error or the reason that the program found
// itself.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "os/errors.hpp"

namespace files {

// Where in the work a failure happened, for choosing what to advise.
enum class Step {
    Read,            // opening or reading a file that is read
    FindTarget,      // looking at the file a write will replace
    ReadOnly,        // that file is marked read-only
    OpenTarget,      // opening that file with the rights its replacement needs
    Create,          // creating the new file beside it
    Write,           // writing the new file
    Replace,         // putting the new file in its place
    Durable,         // making that reach the disk, before the last write of a run takes its place
    DurableInPlace,  // making the last rename reach the disk: its target holds the new bytes
    KeepAside,       // giving a file that is kept a new name beside it
    Lock,            // taking the run's lock on a folder
    Input,           // reading standard input
    OwnFile,         // finding the program's own file, and so its folder
};

// What went wrong, when the program found it itself rather than the system.
enum class Reason {
    System,       // the system's error
    IsFolder,     // a folder where a file must be
    SameFile,     // the source and the target of a copy are one file
    EndedEarly,   // a file ended before its size
    Grew,         // a file grew while it was copied
    Changed,      // a file's bytes changed while it was copied, from those it was checked to hold
    StillLocked,  // another run held the lock for longer than a run waits
};

class Failure : public std::exception {
  public:
    // A failure of the system at the step.
    Failure(std::string path, Step step, os::Error error);
    // A failure the program found at the step. (`error` is then 0, `reason` never System.)
    Failure(std::string path, Step step, Reason reason);

    // The place, as the report names it; empty where the step names it.
    const std::string& path() const { return path_; }
    Step step() const { return step_; }
    os::Error error() const { return error_; }
    Reason reason() const { return reason_; }

    // The path, the step and the error, for a developer; a player reads the programs' own words.
    const char* what() const noexcept override { return summary_.c_str(); }

  private:
    std::string path_;
    Step step_;
    os::Error error_ = 0;
    Reason reason_ = Reason::System;
    std::string summary_;
};

// Throws the failure of the step when the system's error is not 0.
void throw_if_failed(const std::string& path, Step step, os::Error error);

// What `work` gives; nothing where it fails, for what a run can do without.
template <typename Work>
auto or_nothing(const Work& work) -> std::optional<decltype(work())> {
    try {
        return work();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

}  // namespace files
