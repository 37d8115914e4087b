// Every text that a player reads from the programs: the dialogue on standard output, the reasons
// in a report on standard error, and the advice after it. Two short warnings are in English; the
// rest is Traditional Chinese, as the players read it.
#pragma once

namespace texts {

// The dialogue.
extern const char* const NOT_FOUND_NOTICE;
extern const char* const EXAMPLE_PATH;
extern const char* const PROMPT;
extern const char* const REFUSAL;
extern const char* const COMPLETION;
extern const char* const RESTORED_COMPLETION;
extern const char* const ALREADY_RESTORED_NOTICE;
extern const char* const SRC_MISSING_WARNING;
extern const char* const DEST_MISSING_WARNING;
extern const char* const WAITING_NOTICE;
extern const char* const USER_WAITING_NOTICE;
extern const char* const ANOTHER_RUN_WAITING_NOTICE;
extern const char* const BACKUP_KEPT_NOTICE;
extern const char* const BACKUP_IN_USERS_FOLDER_NOTICE;
extern const char* const DAMAGED_BACKUP_KEPT_NOTICE;
extern const char* const RESTORED_FROM_NOTICE;
extern const char* const GAME_FILE_WAS_MISSING_NOTICE;
extern const char* const OLDER_BACKUPS_NOTICE;

// The report: "錯誤：<path>: <reason>", the reason on the next line where the path is long.
extern const char* const ERROR_PREFIX;
extern const char* const STANDARD_INPUT;  // the place of a failure to read what is typed
extern const char* const OWN_FILE;        // the place of a failure to find the program itself
extern const char* const ERROR_CODE;      // before the number, where the system has no words
extern const char* const FOLDER_REASON;
extern const char* const SAME_FILE_REASON;
extern const char* const INPUT_ENDED_REASON;
extern const char* const ENDED_EARLY_REASON;
extern const char* const GREW_REASON;
extern const char* const CHANGED_REASON;
extern const char* const STILL_LOCKED_REASON;
extern const char* const REPLACEMENT_MISSING_REASON;
extern const char* const NO_BACKUP_REASON;
extern const char* const BACKUP_IS_TRANSLATION_REASON;
extern const char* const GAME_NOT_OURS_REASON;
extern const char* const NOTHING_TO_UNDO_REASON;
extern const char* const DAMAGED_COPIES_REASON;
extern const char* const TWO_GAMES_REASON;
extern const char* const UNEXPECTED_REASON;

// The advice after a report, each line within an 80-column console.
// Each program names itself, and its launcher, in what it advises.
extern const char* const PATCH_RUN_AS_ADMINISTRATOR_ADVICE;
extern const char* const RESTORE_RUN_AS_ADMINISTRATOR_ADVICE;
extern const char* const WINDOWS_READ_ONLY_FILE_ADVICE;
extern const char* const FILE_IN_USE_ADVICE;
extern const char* const TOOL_FILE_IN_USE_ADVICE;
extern const char* const PATCH_SECURITY_PROGRAM_ADVICE;
extern const char* const RESTORE_SECURITY_PROGRAM_ADVICE;
extern const char* const WRITE_PROTECTED_ADVICE;
extern const char* const GAME_WRITE_PROTECTED_ADVICE;
extern const char* const LINUX_READ_ONLY_FILE_ADVICE;
extern const char* const FOLDER_NOT_WRITABLE_ADVICE;
extern const char* const KEPT_BACKUPS_ADVICE;
extern const char* const DAMAGED_COPIES_ADVICE;
extern const char* const TWO_GAMES_ADVICE;
extern const char* const GAME_NOT_OURS_ADVICE;
extern const char* const LAUNCHER_REPAIR_ADVICE;
extern const char* const REPLACEMENT_MISSING_ADVICE;
extern const char* const NEAR_MISS_RENAME_ADVICE;
extern const char* const NEAR_MISS_ARCHIVE_ADVICE;
extern const char* const NEAR_MISS_FOLDER_ADVICE;
extern const char* const REPLACEMENT_IS_FOLDER_ADVICE;
extern const char* const FOLDER_ADVICE;
extern const char* const SAME_FILE_ADVICE;
extern const char* const CHANGED_ADVICE;
extern const char* const FOUND_FOLDER_WITHOUT_GAME_ADVICE;
extern const char* const TYPED_FOLDER_WITHOUT_GAME_ADVICE;
extern const char* const DURABLE_IN_PLACE_ADVICE;

}  // namespace texts
