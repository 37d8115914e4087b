#include "app/run.hpp"

#include <exception>
#include <optional>

#include "app/console_lines.hpp"
#include "app/report.hpp"
#include "app/texts.hpp"
#include "core/game_layout.hpp"
#include "core/install_search.hpp"
#include "discovery/machines.hpp"
#include "files/failure.hpp"
#include "os/files.hpp"
#include "os/process.hpp"

Run::Run(Program program, std::chrono::milliseconds longest_lock_wait)
    : program_(program), longest_lock_wait_(longest_lock_wait), probes_(pool_) {
    os::prepare_process();
}

Run::~Run() {
    // On Windows a process cannot end while one of its threads waits for the network.
    pool_.cancel_abandoned();
}

namespace {

// Whether a run may go on without the lock on its folder, which refuses new files: there it can
// write no backup or record that another run could spoil. The restore only reads there; the
// install will write there, and meets a folder the user may not write at its first write, which
// says what to do, but a medium that takes no writes, or a security program that answers "not
// found" for every new file, stops it here, before anything is written.
bool may_go_on_without(const files::Failure& failure, Program program) {
    if (failure.reason() != files::Reason::System) {
        return false;
    }
    const os::ErrorKind kind = os::kind_of(failure.error());
    return kind == os::ErrorKind::AccessDenied ||
           (program == Program::Restore &&
            (kind == os::ErrorKind::WriteProtected || kind == os::ErrorKind::NotFound));
}

// The text inside one pair of double quotes around the line, as Explorer's "copy as path" and a
// folder dragged into the console give it; nothing when it is not so wrapped.
std::optional<std::string> unquoted(const std::string& line) {
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
        return line.substr(1, line.size() - 2);
    }
    return std::nullopt;
}

// The user's own folder of the tool, made when it is not there yet; nothing when it cannot be.
std::optional<files::Place> make_user_folder() {
    const std::optional<std::string> data = os::user_data_folder();
    if (!data) {
        return std::nullopt;
    }
    const files::Place folder = files::joined(files::native_place(*data), USER_FOLDER_NAME);
    if (os::make_folders(files::native_path(folder)) != 0) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

files::Place Run::start() {
    std::string folder;
    const os::Error error = os::get_program_folder(folder);
    files::throw_if_failed("", files::Step::OwnFile, error);
    const files::Place program_folder = files::native_place(folder);
    tool_folders_.push_back(files::shown_path(program_folder));
    try {
        lock_ = files::RunLock::take(program_folder, longest_lock_wait_,
                                     [this] { console_.write_line(texts::WAITING_NOTICE); });
    } catch (const files::Failure& failure) {
        if (!may_go_on_without(failure, program_)) {
            throw;
        }
    }
    // Runs from two folders at once take turns too: they share the user's record and may share
    // the game. Where the user's folder cannot be had or locked, the run goes on without it.
    user_folder_ = make_user_folder();
    if (user_folder_) {
        tool_folders_.push_back(files::shown_path(*user_folder_));
        // Another run from this folder would have been waited for at the folder's lock, when
        // there was one.
        const char* const waiting =
            lock_.held() ? texts::USER_WAITING_NOTICE : texts::ANOTHER_RUN_WAITING_NOTICE;
        try {
            user_lock_ = files::RunLock::take(*user_folder_, longest_lock_wait_,
                                              [this, waiting] { console_.write_line(waiting); });
        } catch (const files::Failure& failure) {
            if (failure.reason() == files::Reason::StillLocked) {
                throw;
            }
        }
    }
    return program_folder;
}

files::Place Run::find_install_folder() {
    std::optional<files::Place> res = get_quorlan_path(probes_);
    if (res) {
        found_folder_ = files::shown_path(*res);
    }
    while (!res) {
        console_.write_line(texts::NOT_FOUND_NOTICE);
        console_.write_line(texts::EXAMPLE_PATH);
        console_.write_line(texts::PROMPT);
        const std::string line = console_.read_line();
        // The drives are looked at afresh for each line: one may have been added meanwhile.
        const files::MachinePtr machine = discovery::default_machine(pool_);
        const files::Place typed{machine, line};
        // The line is tested as it is typed. No Windows name holds a double quote, so a path
        // pasted or dragged in quotes is tested again without them.
        const std::optional<std::string> inside = unquoted(line);
        if (probes_.probe_path(typed)) {
            res = typed;
        } else if (inside && probes_.probe_path({machine, *inside})) {
            res = files::Place{machine, *inside};
        } else {
            console_.write_line(texts::REFUSAL);
        }
    }
    return *res;
}

Tell Run::tell() {
    return [this](const Notice& notice) {
        switch (notice.kind) {
            case Notice::ReplacementMissing:
                console_.write_line(texts::SRC_MISSING_WARNING);
                break;
            case Notice::GameFileMissing:
                console_.write_line(texts::DEST_MISSING_WARNING);
                game_file_missing_ = true;
                break;
            case Notice::BackupKept:
                console_.write_line(with_paths(texts::BACKUP_KEPT_NOTICE, {notice.path}));
                break;
            case Notice::BackupInUsersFolder:
                console_.write_line(
                    with_paths(texts::BACKUP_IN_USERS_FOLDER_NOTICE, {notice.path}));
                break;
            case Notice::DamagedBackupKept:
                console_.write_line(with_paths(texts::DAMAGED_BACKUP_KEPT_NOTICE, {notice.path}));
                break;
        }
    };
}

std::string Run::where_the_game_is_not() const {
    if (!game_file_missing_) {
        return "";
    }
    return found_folder_ ? with_paths(texts::FOUND_FOLDER_WITHOUT_GAME_ADVICE, {*found_folder_})
                         : texts::TYPED_FOLDER_WITHOUT_GAME_ADVICE;
}

int run_and_report(Run& run, const std::function<void()>& work) {
    try {
        work();
        return 0;
    } catch (const std::exception& failure) {
        const std::string missing = run.where_the_game_is_not();
        run.console().write_error_line(report_of(failure, run.program(), run.tool_folders()) +
                                       (missing.empty() ? "" : "\n" + missing));
        return 1;
    }
}
