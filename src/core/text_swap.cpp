#include "core/text_swap.hpp"

#include <chrono>

#include "core/game_layout.hpp"
#include "core/install_record.hpp"
#include "core/originals.hpp"
#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"

namespace {

// Saves the game's file, which is no known translation, as the backup, and returns its
// fingerprint. An old backup of other bytes is kept under a numbered name: the program cannot tell
// which of the two is the original.
formats::Fingerprint save_original(const files::Place& dest, const files::Place& backup,
                                   const files::Place& program_folder, const Tell& tell,
                                   files::FlushLater& later) {
    if (files::path_is_taken(backup) && files::files_hold_same_bytes(backup, dest)) {
        return files::fingerprint_of(backup);  // saved already
    }
    const files::KeptCopy saved =
        files::copy_keeping_old(dest, backup, program_folder, kept_backup_name, &later);
    if (saved.kept) {
        tell({Notice::BackupKept, saved.kept->path});
    }
    return saved.copied;
}

// Whether the file holds the bytes of the fingerprint now; false when it cannot be read.
bool holds_now(const files::Place& file, const formats::Fingerprint& fingerprint) {
    try {
        return files::fingerprint_of(file) == fingerprint;
    } catch (const files::Failure&) {
        return false;
    }
}

std::string now_text() {
    return formats::utc_text(std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

}  // namespace

void replace_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                     const std::optional<files::Place>& user_folder, const Tell& tell) {
    const files::Place backup = files::joined(program_folder, BACKUP_NAME);
    const files::Place src = files::joined(program_folder, FILE_NAME);
    const files::Place dest = game_file_of(install_folder);
    const Records records = records_of(program_folder, user_folder);
    Originals originals(user_folder);
    // What this run writes beside the program and in the user's folder reaches the disk, a folder
    // at a time, before the game's file is replaced.
    files::FlushLater tool_flushes;
    files::FlushLater user_flushes;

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
    std::vector<formats::Fingerprint> installed = read_records(records);
    add_all(installed, originals.installed());
    // What this install replaces: the game's original, which the backup and the user's copy
    // keep; or a translation, over which the index knows the original.
    std::optional<formats::IndexEntry> over;
    const std::optional<formats::Fingerprint> translation = translation_in(dest, &src, installed);
    if (!translation) {
        const formats::Fingerprint original =
            save_original(dest, backup, program_folder, tell, tool_flushes);
        originals.keep(backup, original, user_flushes);
        over = formats::IndexEntry{
            {}, original, now_text(), files::shown_path(dest), files::shown_path(backup)};
    } else if (const std::optional<Originals::Copy> copy =
                   originals.original_under(*translation, files::shown_path(dest))) {
        // A folder without a backup keeps the English too, and so works alone.
        over = copy->entry;
        over->game_file = files::shown_path(dest);
        if (!files::path_is_taken(backup)) {
            files::link_or_copy(copy->place, backup, &tool_flushes);
            over->backup = files::shown_path(backup);
        }
    } else if (originals.indexed() && files::path_is_taken(backup) &&
               !is_recorded(installed, backup) && !files::files_hold_same_bytes(backup, src)) {
        // Installed before the user's copies were kept: the folder's backup is the original.
        const formats::Fingerprint original = files::fingerprint_of(backup);
        originals.keep(backup, original, user_flushes);
        over = formats::IndexEntry{
            {}, original, "", files::shown_path(dest), files::shown_path(backup)};
    }
    // Recorded before the new file takes the game file's place: a run that ended after it, with
    // the translation unrecorded, would leave the next run taking it for the original.
    std::optional<formats::Fingerprint> written;
    std::vector<RecordBefore> before;
    try {
        files::install_file_contents(src, dest, [&](const formats::Fingerprint& fingerprint) {
            written = fingerprint;
            add_to_records(records, fingerprint, before, tool_flushes, user_flushes);
            if (over) {
                over->installed = fingerprint;
                originals.add(*over, user_flushes);
            }
            try {
                user_flushes.flush();
            } catch (const files::Failure&) {
                // The user's folder is passed over where it fails, as its writes are.
            }
            tool_flushes.flush();
        });
    } catch (...) {
        // Not in the game after all: the records must not name it.
        if (written && !holds_now(dest, *written)) {
            take_back(before);
        }
        throw;
    }
}
