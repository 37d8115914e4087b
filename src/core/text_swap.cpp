#include "core/text_swap.hpp"

#include "core/game_layout.hpp"
#include "core/install_record.hpp"
#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"

namespace {

// Saves the game's file, which is no known translation, as the backup. An old backup of other
// bytes is kept under a numbered name: the program cannot tell which of the two is the original.
void save_original(const files::Place& dest, const files::Place& backup,
                   const files::Place& program_folder, const Tell& tell) {
    if (files::path_is_taken(backup) && files::files_hold_same_bytes(backup, dest)) {
        return;  // saved already
    }
    if (const std::optional<files::Place> kept =
            files::copy_keeping_old(dest, backup, program_folder, kept_backup_name)) {
        tell({Notice::BackupKept, kept->path});
    }
}

// Whether the file holds the bytes of the fingerprint now; false when it cannot be read.
bool holds_now(const files::Place& file, const formats::Fingerprint& fingerprint) {
    try {
        return files::fingerprint_of(file) == fingerprint;
    } catch (const files::Failure&) {
        return false;
    }
}

}  // namespace

void replace_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                     const std::optional<files::Place>& user_folder, const Tell& tell) {
    const files::Place backup = files::joined(program_folder, BACKUP_NAME);
    const files::Place src = files::joined(program_folder, FILE_NAME);
    const files::Place dest = game_file_of(install_folder);
    const Records records = records_of(program_folder, user_folder);

    const bool src_exists = files::path_exists(src);
    if (!src_exists) {
        tell({Notice::ReplacementMissing, src.path});
    }
    if (!files::path_exists(dest)) {
        tell({Notice::GameFileMissing, files::shown_path(dest)});
    }
    // Without a replacement there is nothing to install; refreshing the backup now would only
    // risk the one copy of the game's original.
    if (!src_exists) {
        throw Refused(src.path, Refused::ReplacementMissing);
    }
    const std::vector<formats::Fingerprint> installed = read_records(records);
    if (!files::files_hold_same_bytes(dest, src) && !is_recorded(installed, dest)) {
        save_original(dest, backup, program_folder, tell);
    }
    // Recorded before the new file takes the game file's place: a run that ended after it, with
    // the translation unrecorded, would leave the next run taking it for the original.
    std::optional<formats::Fingerprint> written;
    std::vector<RecordBefore> before;
    try {
        files::install_file_contents(src, dest, [&](const formats::Fingerprint& fingerprint) {
            written = fingerprint;
            add_to_records(records, fingerprint, before);
        });
    } catch (...) {
        // Not in the game after all: the records must not name it.
        if (written && !holds_now(dest, *written)) {
            take_back(before);
        }
        throw;
    }
}
