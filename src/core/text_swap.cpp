#include "core/text_swap.hpp"

#include <chrono>

#include "core/game_layout.hpp"
#include "core/ledger.hpp"
#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"

namespace {

// The files of a swap: the backup and the replacement beside the program, and the game's file.
struct Swap {
    files::Place backup;
    files::Place src;
    files::Place dest;
};

std::string now_text() {
    return formats::utc_text(std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

// Saves the game's file, which holds no translation, as the backup, unless the backup holds it
// already, and keeps the user's copy of it. An old backup of other bytes is kept under a numbered
// name unless the user's folder keeps a good copy of it: the program cannot tell which of the two
// is the original. Returns the index entry of the English saved.
formats::IndexEntry save_original(const Swap& swap, const files::Place& program_folder,
                                  Ledger& ledger, files::Writes& writes, const Tell& tell) {
    const std::string backup_path = files::shown_path(swap.backup);
    std::optional<formats::Fingerprint> saved;
    if (files::path_is_taken(swap.backup)) {
        const formats::Fingerprint old = ledger.fingerprint_of(swap.backup);
        const std::optional<files::Place> copy = ledger.users_copy(old);
        if (ledger.holds(swap.dest, old)) {
            saved = old;
        } else if (copy && ledger.copy_holds(*copy, old)) {
            tell({Notice::BackupInUsersFolder, files::shown_path(*copy)});
        } else {
            // The user's folder keeps it from now on too, and so knows it for an English.
            ledger.keep_copy(old, swap.backup, nullptr, writes);
            writes.keep_old(program_folder, kept_backup_name, [tell](const files::Place& kept) {
                tell({Notice::BackupKept, files::shown_path(kept)});
            });
        }
    }
    const bool copied = !saved;
    if (copied) {
        saved = writes.copy(swap.dest, swap.backup);
    }
    ledger.keep_copy(*saved, copied ? swap.dest : swap.backup, &swap.dest, writes);
    return {{}, *saved, now_text(), files::shown_path(swap.dest), backup_path};
}

// Makes the backup hold the English from its good copy where it is missing, a translation or
// damaged (the damaged one kept aside); an English of another time stays. Whether it holds it.
bool mend_backup(const Ledger::English& english, const Swap& swap,
                 const files::Place& program_folder, Ledger& ledger, files::Writes& writes,
                 const Tell& tell) {
    const formats::Fingerprint& original = english.entry.original;
    if (ledger.holds(swap.backup, original)) {
        return true;
    }
    const bool missing = !files::path_is_taken(swap.backup);
    if (!missing && !ledger.translation_in(swap.backup) &&
        ledger.holds_known_english(swap.backup) != false) {
        return false;
    }
    if (!missing) {
        writes.keep_old(program_folder, kept_backup_name, [tell](const files::Place& kept) {
            tell({Notice::DamagedBackupKept, files::shown_path(kept)});
        });
    }
    return writes.copy_checked(*english.copy, swap.backup, original);
}

// The English below the translation in the game, which the index knows, kept whole in this folder
// and in the user's, each made again from a good copy where it is missing or damaged. A backup
// that an older version saved before the user's copies were kept is the English. Returns its index
// entry for this install; nothing where the tool does not know it.
std::optional<formats::IndexEntry> keep_english_under(const formats::Fingerprint& translation,
                                                      const Swap& swap,
                                                      const files::Place& program_folder,
                                                      Ledger& ledger, files::Writes& writes,
                                                      const Tell& tell) {
    const std::string game = files::shown_path(swap.dest);
    const std::string backup = files::shown_path(swap.backup);
    const std::optional<Ledger::English> english = ledger.english_of(translation, game);
    if (!english && ledger.indexed() && files::path_is_taken(swap.backup) &&
        !ledger.translation_in(swap.backup)) {
        const formats::Fingerprint older = ledger.fingerprint_of(swap.backup);
        ledger.keep_copy(older, swap.backup, nullptr, writes);
        return formats::IndexEntry{{}, older, "", game, backup};
    }
    if (!english || !english->either.empty() || !english->copy) {
        return std::nullopt;
    }
    const bool held = mend_backup(*english, swap, program_folder, ledger, writes, tell);
    ledger.keep_copy(english->entry.original, *english->copy, nullptr, writes);
    return formats::IndexEntry{
        {}, english->entry.original, english->entry.saved_at, game, held ? backup : ""};
}

}  // namespace

void replace_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                     const std::optional<files::Place>& user_folder, const Tell& tell) {
    const Swap swap{files::joined(program_folder, BACKUP_NAME),
                    files::joined(program_folder, FILE_NAME), game_file_of(install_folder)};
    const bool src_exists = files::path_exists(swap.src);
    if (!src_exists) {
        tell({Notice::ReplacementMissing, swap.src.path});
    }
    if (!files::path_exists(swap.dest)) {
        tell({Notice::GameFileMissing, files::shown_path(swap.dest)});
    }
    // Without a replacement there is nothing to install; refreshing the backup now would only
    // risk the one copy of the game's original.
    if (!src_exists) {
        throw Refused(swap.src.path, Refused::ReplacementMissing, {},
                      files::near_names_in(program_folder, FILE_NAME + 1));
    }
    const std::optional<os::FileInfo> replacement = files::look_at(swap.src);
    if (replacement && replacement->is_folder) {
        throw files::Failure(files::shown_path(swap.src), files::Step::Read,
                             files::Reason::IsFolder);
    }
    Ledger ledger(program_folder, user_folder, swap.src);
    files::Writes writes;
    const std::optional<formats::Fingerprint> in_game = ledger.translation_in(swap.dest);
    const std::optional<formats::IndexEntry> over =
        in_game ? keep_english_under(*in_game, swap, program_folder, ledger, writes, tell)
                : save_original(swap, program_folder, ledger, writes, tell);
    // The game holds the replacement already: nothing to install again.
    const formats::Fingerprint installed = in_game && ledger.holds(swap.src, *in_game)
                                               ? *in_game
                                               : writes.copy_last(swap.src, swap.dest);
    // Recorded before the new file takes the game file's place: a run that ended after it, with
    // the translation unrecorded, would leave the next run taking it for the original.
    ledger.record(installed, over, writes);
    ledger.commit(writes, swap.dest, installed);
}
