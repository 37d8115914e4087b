#include "core/text_restore.hpp"

#include "core/game_layout.hpp"
#include "core/ledger.hpp"
#include "files/probes.hpp"
#include "files/safe_write.hpp"

namespace {

// What the restore puts back: a copy that holds the English the index knows, or else the backup
// beside the program, which holds no translation and no damage the index can tell.
struct Source {
    files::Place place;
    formats::Fingerprint holds;
    bool is_backup;
};

// The copy to put back. Throws Refused when there is none: nothing then is written.
Source source_of(const std::optional<Ledger::English>& english, const files::Place& backup,
                 bool game_holds_translation, const files::Place& dest, Ledger& ledger) {
    if (english && english->copy) {
        const formats::Fingerprint& original = english->entry.original;
        const bool from_backup = ledger.holds(backup, original);
        return {from_backup ? backup : *english->copy, original, from_backup};
    }
    const std::vector<std::string>& kept = ledger.kept_backups();
    if (english && !english->damaged.empty()) {
        throw Refused(files::shown_path(dest), Refused::Damaged, english->damaged);
    }
    if (!files::path_is_taken(backup)) {
        // Without a backup there is nothing to put back; but where the game holds something else
        // than a translation, nothing was installed from here that needs undoing.
        const bool nothing_installed = !game_holds_translation && files::path_exists(dest);
        throw Refused(nothing_installed ? files::shown_path(dest) : backup.path,
                      nothing_installed ? Refused::NothingToUndo : Refused::NoBackup, kept);
    }
    if (ledger.translation_in(backup)) {
        throw Refused(backup.path, Refused::BackupIsTranslation, kept);
    }
    if (ledger.holds_known_english(backup) == false) {
        throw Refused(files::shown_path(dest), Refused::Damaged, {files::shown_path(backup)});
    }
    return {backup, ledger.fingerprint_of(backup), true};
}

}  // namespace

Restored restore_the_bin(const files::Place& install_folder, const files::Place& program_folder,
                         const std::optional<files::Place>& user_folder) {
    const files::Place backup = files::joined(program_folder, BACKUP_NAME);
    const files::Place dest = game_file_of(install_folder);
    Ledger ledger(program_folder, user_folder, files::joined(program_folder, FILE_NAME));
    const bool game_there = files::path_exists(dest);
    const std::optional<formats::Fingerprint> in_game =
        game_there ? ledger.translation_in(dest) : std::nullopt;
    // The English below the translation in the game, or last saved from a game's file that is gone.
    const std::optional<Ledger::English> english =
        in_game || !game_there ? ledger.english_of(in_game, files::shown_path(dest)) : std::nullopt;
    if (english && !english->either.empty()) {
        throw Refused(files::shown_path(dest), Refused::TwoGames, english->either);
    }
    const Source source = source_of(english, backup, in_game.has_value(), dest, ledger);
    // Over a file that is no translation, the restore writes only where the tool keeps its bytes:
    // else it is the game's own newer file, which the older English could break.
    if (game_there && !in_game) {
        if (ledger.holds(dest, source.holds)) {
            return {Restored::AlreadyThere, std::nullopt, {}, false};
        }
        if (!ledger.keeps_elsewhere(dest)) {
            throw Refused(files::shown_path(dest), Refused::GameNotOurs, ledger.kept_backups());
        }
    }
    files::Writes writes;
    if (!writes.copy_last_checked(source.place, dest, source.holds)) {
        throw Refused(files::shown_path(dest), Refused::Damaged, {files::shown_path(source.place)});
    }
    writes.commit();
    if (!source.is_backup) {
        return {Restored::PutBack, files::shown_path(source.place), {}, !game_there};
    }
    return {Restored::PutBack, std::nullopt, ledger.kept_backups(), !game_there};
}
