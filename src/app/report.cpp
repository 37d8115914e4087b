#include "app/report.hpp"

#include "app/advice.hpp"
#include "app/console.hpp"
#include "app/console_lines.hpp"
#include "app/texts.hpp"
#include "core/game_layout.hpp"
#include "core/notices.hpp"
#include "files/failure.hpp"
#include "os/process.hpp"

namespace {

std::string reason_of(files::Reason reason, os::Error error) {
    switch (reason) {
        case files::Reason::IsFolder:
            return texts::FOLDER_REASON;
        case files::Reason::SameFile:
            return texts::SAME_FILE_REASON;
        case files::Reason::EndedEarly:
            return texts::ENDED_EARLY_REASON;
        case files::Reason::Grew:
            return texts::GREW_REASON;
        case files::Reason::Changed:
            return texts::CHANGED_REASON;
        case files::Reason::StillLocked:
            return texts::STILL_LOCKED_REASON;
        case files::Reason::System:
            break;
    }
    // The number, as Windows' own dialogs give it, on both systems: it is what a player searches
    // for or reports.
    const std::string words = os::describe(error);
    const std::string number = std::to_string(error);
    return words.empty() ? texts::ERROR_CODE + number : words + " (" + number + ")";
}

// The place a failure names: its path, or what the step was about where it has none.
std::string place_of(const files::Failure& failure) {
    if (!failure.path().empty()) {
        return failure.path();
    }
    return failure.step() == files::Step::Input ? texts::STANDARD_INPUT : texts::OWN_FILE;
}

std::string reason_of(Refused::Why why) {
    switch (why) {
        case Refused::ReplacementMissing:
            return texts::REPLACEMENT_MISSING_REASON;
        case Refused::NoBackup:
            return texts::NO_BACKUP_REASON;
        case Refused::BackupIsTranslation:
            return texts::BACKUP_IS_TRANSLATION_REASON;
        case Refused::NothingToUndo:
            return texts::NOTHING_TO_UNDO_REASON;
        case Refused::Damaged:
            return texts::DAMAGED_COPIES_REASON;
        case Refused::TwoGames:
            return texts::TWO_GAMES_REASON;
        case Refused::GameNotOurs:
            break;
    }
    return texts::GAME_NOT_OURS_REASON;
}

// What lies beside the tool instead of the replacement, each with what to do about it; where
// nothing does, where the replacement goes.
std::string near_miss_advice(const std::vector<files::NearName>& near_misses) {
    std::string advice;
    for (const files::NearName& miss : near_misses) {
        // A folder, as unpacking an archive makes one; the archive itself; another name ("(1)",
        // ".txt", another case).
        const char* const what = miss.folder ? texts::NEAR_MISS_FOLDER_ADVICE
                                 : miss.kind == formats::NearName::Archive
                                     ? texts::NEAR_MISS_ARCHIVE_ADVICE
                                     : texts::NEAR_MISS_RENAME_ADVICE;
        advice += (advice.empty() ? "" : "\n") + with_paths(what, {files::shown_path(miss.place)});
    }
    return advice.empty() ? texts::REPLACEMENT_MISSING_ADVICE : advice;
}

// What to do next: where the original may still be, when no good copy of it was found. Where
// nothing was installed, nothing is lost: older backups are named, but no repair is asked for.
std::string advice_of(const Refused& refused) {
    switch (refused.why()) {
        case Refused::Damaged:
            return with_paths(texts::DAMAGED_COPIES_ADVICE, refused.paths()) + "\n" +
                   texts::LAUNCHER_REPAIR_ADVICE;
        case Refused::TwoGames:
            return with_paths(texts::TWO_GAMES_ADVICE, refused.paths());
        case Refused::GameNotOurs:
            return texts::GAME_NOT_OURS_ADVICE;
        case Refused::NoBackup:
        case Refused::BackupIsTranslation:
            return refused.paths().empty()
                       ? texts::LAUNCHER_REPAIR_ADVICE
                       : with_paths(texts::KEPT_BACKUPS_ADVICE, refused.paths());
        case Refused::NothingToUndo:
            return refused.paths().empty()
                       ? ""
                       : with_paths(texts::KEPT_BACKUPS_ADVICE, refused.paths());
        case Refused::ReplacementMissing:
            return near_miss_advice(refused.near_misses());
    }
    return "";
}

std::string with_advice(const std::string& report, const std::string& advice) {
    return advice.empty() ? report : report + "\n" + advice;
}

std::string report_line(const std::string& path, const std::string& reason) {
    return on_one_line_if_it_fits(texts::ERROR_PREFIX + path, ": ", reason);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Whether the path names a folder of the tool's own files, or something in one.
FileOf file_of(const std::string& path, const std::vector<std::string>& tool_folders) {
    for (const std::string& folder : tool_folders) {
        if (!folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
            (path.size() == folder.size() || is_separator(folder.back()) ||
             is_separator(path[folder.size()]))) {
            return FileOf::Tool;
        }
    }
    return FileOf::Game;
}

// What to do about a file that is a folder, or a source that is its target; or that the last
// write's file took its new bytes before a flush failed.
std::string advice_of(const files::Failure& failure, const std::vector<std::string>& tool_folders) {
    if (failure.step() == files::Step::DurableInPlace) {
        return texts::DURABLE_IN_PLACE_ADVICE;
    }
    const bool replacement = file_of(failure.path(), tool_folders) == FileOf::Tool &&
                             ends_with(failure.path(), FILE_NAME + 1);
    switch (failure.reason()) {
        case files::Reason::IsFolder:
            return replacement ? texts::REPLACEMENT_IS_FOLDER_ADVICE : texts::FOLDER_ADVICE;
        case files::Reason::SameFile:
            return texts::SAME_FILE_ADVICE;
        case files::Reason::Changed:
            return texts::CHANGED_ADVICE;
        default:
            return "";
    }
}

}  // namespace

std::string report_of(const std::exception& failure, Program program,
                      const std::vector<std::string>& tool_folders) {
    if (const auto* files_failure = dynamic_cast<const files::Failure*>(&failure)) {
        const os::Error error = files_failure->error();
        const std::string report =
            report_line(place_of(*files_failure), reason_of(files_failure->reason(), error));
        const std::string advice = advice_of(*files_failure, tool_folders);
        if (files_failure->reason() != files::Reason::System || !advice.empty()) {
            return with_advice(report, advice);
        }
        return with_advice(report, advice_for(os::THIS_SYSTEM, os::kind_of(error),
                                              files_failure->step(), os::is_elevated(), program,
                                              file_of(files_failure->path(), tool_folders)));
    }
    if (const auto* refused = dynamic_cast<const Refused*>(&failure)) {
        return with_advice(report_line(refused->path(), reason_of(refused->why())),
                           advice_of(*refused));
    }
    if (dynamic_cast<const InputEnded*>(&failure) != nullptr) {
        return report_line(texts::STANDARD_INPUT, texts::INPUT_ENDED_REASON);
    }
    // Nothing the program expects: what the library says, for whoever reads the report to us.
    return texts::ERROR_PREFIX + std::string(texts::UNEXPECTED_REASON) + "（" + failure.what() +
           "）";
}
