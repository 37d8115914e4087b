// What a run of either program owns and does: its console, the threads that ask its questions,
// its probes, its lock on the program folder; the start, the install folder found or asked for,
// and the end, with the report of a failure and the exit status. Nothing of it outlives the run.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/console.hpp"
#include "app/program.hpp"
#include "core/notices.hpp"
#include "files/place.hpp"
#include "files/probes.hpp"
#include "files/question_pool.hpp"
#include "files/run_lock.hpp"

// How long a run waits for another one in the same folder before it gives up.
const std::chrono::seconds LONGEST_LOCK_WAIT{60};

class Run {
  public:
    explicit Run(Program program, std::chrono::milliseconds longest_lock_wait = LONGEST_LOCK_WAIT);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The program's own folder, and the run's lock on it, then on the user's own folder of the
    // tool: another run of either program from the same folder, or from any folder of the same
    // user, is waited for (saying so), up to the longest lock wait. A folder that takes no new
    // file cannot be locked: a run there can spoil nothing of another's and goes on without the
    // lock, but for the install on a medium that takes no writes at all, which stops here.
    files::Place start();

    // The user's own folder of the tool, where the record that every tool folder of the user shares
    // is kept; nothing where the system names no such folder or it cannot be made. Known once the
    // run has started.
    const std::optional<files::Place>& user_folder() const { return user_folder_; }

    // The install folder: where the search found it, or else, after the notice, the example and
    // the prompt, the line the user types, asked again until something exists at it.
    files::Place find_install_folder();

    // The folders of the tool's own files, as reports name them: the program's, once known, and
    // the user's folder of the tool.
    const std::vector<std::string>& tool_folders() const { return tool_folders_; }

    Console& console() { return console_; }
    Program program() const { return program_; }

    // Says what the core tells, in the programs' words.
    Tell tell();

    // Where the game's file was told missing (DEST DNE): that the folder the search found holds
    // no game, and what to do; or that the typed folder must be the Quorlan Games folder itself.
    // Empty otherwise.
    std::string where_the_game_is_not() const;

  private:
    Program program_;
    std::chrono::milliseconds longest_lock_wait_;
    Console console_;
    files::QuestionPool pool_;
    files::Probes probes_;
    files::RunLock lock_;
    files::RunLock user_lock_;
    std::optional<files::Place> user_folder_;
    std::vector<std::string> tool_folders_;
    std::optional<std::string> found_folder_;  // the install folder, where the search found it
    bool game_file_missing_ = false;
};

// Runs the program's work, and returns its exit status: 0, or after a failure (an exception) 1,
// with the report on standard error.
int run_and_report(Run& run, const std::function<void()>& work);
