#include "core/text_restore.hpp"

#include "core/game_layout.hpp"
#include "core/ledger.hpp"
#include "files/failure.hpp"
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

// The backup beside the program, where the index knows no good copy of the English. Throws
// Refused where it is missing, a translation, or damaged.
Source backup_source(const files::Place& backup, bool game_holds_translation,
                     const files::Place& dest, Ledger& ledger) {
    const std::vector<std::string>& kept = ledger.kept_backups();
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

// The copy to put back: the backup where it holds the English the index knows, else that
// English's first good copy. Throws Refused when there is none: nothing then is written.
Source source_of(const std::optional<Ledger::English>& english, const files::Place& backup,
                 bool game_holds_translation, const files::Place& dest, Ledger& ledger) {
    if (english && english->copy) {
        const formats::Fingerprint& original = english->entry.original;
        const bool from_backup = ledger.holds(backup, original);
        return {from_backup ? backup : *english->copy, original, from_backup};
    }
    if (english && !english->damaged.empty()) {
        throw Refused(files::shown_path(dest), Refused::Damaged, english->damaged);
    }
    return backup_source(backup, game_holds_translation, dest, ledger);
}

// The English below the translation in the game, or last saved from a game's file that is gone.
// Throws Refused where the index knows two games' English there.
std::optional<Ledger::English> english_below(const std::optional<formats::Fingerprint>& in_game,
                                             bool game_there, const files::Place& dest,
                                             Ledger& ledger) {
    const std::optional<Ledger::English> english =
        in_game || !game_there ? ledger.english_of(in_game, files::shown_path(dest)) : std::nullopt;
    if (english && !english->either.empty()) {
        throw Refused(files::shown_path(dest), Refused::TwoGames, english->either);
    }
    return english;
}

// Over a file that is no translation, the restore writes only where the tool keeps its bytes:
// else it is the game's own newer file, which the older English could break. False where it
// holds the English already.
bool may_write_over(const files::Place& dest, const Source& source, Ledger& ledger) {
    if (ledger.holds(dest, source.holds)) {
        return false;
    }
    if (!ledger.keeps_elsewhere(dest)) {
        throw Refused(files::shown_path(dest), Refused::GameNotOurs, ledger.kept_backups());
    }
    return true;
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
    const Source source = source_of(english_below(in_game, game_there, dest, ledger), backup,
                                    in_game.has_value(), dest, ledger);
    if (game_there && !in_game && !may_write_over(dest, source, ledger)) {
        return {Restored::AlreadyThere, std::nullopt, {}, false};
    }
    files::Writes writes;
    if (!writes.copy_last_checked(source.place, dest, source.holds)) {
        // It held the English a moment ago: another program wrote it since.
        throw files::Failure(files::shown_path(source.place), files::Step::Read,
                             files::Reason::Changed);
    }
    writes.commit();
    return {Restored::PutBack,
            source.is_backup ? std::nullopt : std::optional(files::shown_path(source.place)),
            source.is_backup ? ledger.kept_backups() : std::vector<std::string>(), !game_there};
}
