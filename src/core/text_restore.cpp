#include "core/text_restore.hpp"

#include <algorithm>
#include <tuple>

#include "core/game_layout.hpp"
#include "core/install_record.hpp"
#include "core/originals.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"

namespace {

// The older backups kept beside the program, in the order of their numbers. A number is compared
// as its digits, shorter first: a name the player made may hold more digits than any integer.
std::vector<std::string> kept_backups(const files::Place& program_folder) {
    std::vector<std::tuple<size_t, std::string, std::string>> kept;
    for (const std::string& name : files::names_in(program_folder)) {
        if (is_kept_backup_name(name)) {
            const size_t start = name.find('.') + 1;
            std::string digits = name.substr(start, name.rfind('.') - start);
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            kept.emplace_back(digits.size(), digits,
                              files::joined(program_folder, "\\" + name).path);
        }
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> places;
    for (const auto& [length, digits, place] : kept) {
        places.push_back(place);
    }
    return places;
}

}  // namespace

Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder) {
    const files::Place backup = files::joined(program_folder, BACKUP_NAME);
    const files::Place src = files::joined(program_folder, FILE_NAME);
    const files::Place dest = game_file_of(install_folder);
    const Originals originals(user_folder);
    std::vector<formats::Fingerprint> installed =
        read_records(records_of(program_folder, user_folder));
    add_all(installed, originals.installed());
    // The replacement beside the program is a translation, recorded or not.
    const files::Place* replacement = files::path_exists(src) ? &src : nullptr;
    const bool game_file_there = files::path_exists(dest);
    const std::optional<formats::Fingerprint> in_game =
        game_file_there ? translation_in(dest, replacement, installed) : std::nullopt;

    // The original below the translation in the game, as the index knows it, when the backup
    // here is not that one.
    if (in_game) {
        if (const std::optional<Originals::Copy> copy =
                originals.original_under(*in_game, files::shown_path(dest))) {
            const bool backup_is_it =
                files::path_exists(backup) && files::fingerprint_of(backup) == copy->entry.original;
            if (!backup_is_it) {
                files::copy_file_contents(copy->place, dest);
                return {Restored::PutBack, files::shown_path(copy->place), {}};
            }
        }
    }

    if (!files::path_exists(backup)) {
        // Without a backup there is nothing to put back; but where the game holds no translation
        // either, nothing was installed from here that needs undoing.
        if (game_file_there && !in_game) {
            throw Refused(files::shown_path(dest), Refused::NothingToUndo,
                          kept_backups(program_folder));
        }
        throw Refused(backup.path, Refused::NoBackup, kept_backups(program_folder));
    }
    if (translation_in(backup, replacement, installed)) {
        throw Refused(backup.path, Refused::BackupIsTranslation, kept_backups(program_folder));
    }
    if (files::files_hold_same_bytes(dest, backup)) {
        return {Restored::AlreadyThere, std::nullopt, {}};
    }
    if (!in_game) {
        throw Refused(files::shown_path(dest), Refused::GameNotOurs, kept_backups(program_folder));
    }
    files::copy_file_contents(backup, dest);
    return {Restored::PutBack, std::nullopt, kept_backups(program_folder)};
}
