#include "core/ledger.hpp"

#include <algorithm>
#include <set>

#include "core/game_layout.hpp"
#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "formats/record_text.hpp"
#include "os/files.hpp"

namespace {

// No record of many versions, and no index of many installs, comes near these.
const std::size_t LARGEST_RECORD = 1 << 20;
const std::size_t LARGEST_INDEX = 8 << 20;

// The fingerprints a record lists; none where it is missing, or no small file. Throws when it is
// there but cannot be read.
std::vector<formats::Fingerprint> read_record(const files::Place& record) {
    return formats::parse_record(files::read_small_file(record, LARGEST_RECORD).value_or(""));
}

// The index's entries; none where it is missing; nothing where it holds what cannot be told.
std::optional<std::vector<formats::IndexEntry>> read_index(const files::Place& index) {
    if (const std::optional<std::string> text = files::read_small_file(index, LARGEST_INDEX)) {
        return formats::parse_index(*text);
    }
    if (files::path_is_taken(index)) {
        return std::nullopt;  // no small file
    }
    return std::vector<formats::IndexEntry>();
}

bool same_head(const formats::Fingerprint& a, const formats::Fingerprint& b) {
    return a.size == b.size && a.head == b.head;
}

template <typename List, typename Item>
bool has(const List& list, const Item& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

Ledger::Ledger(const files::Place& program_folder, const std::optional<files::Place>& user_folder,
               const files::Place& replacement)
    : program_folder_(program_folder),
      backup_(files::joined(program_folder, BACKUP_NAME)),
      replacement_(replacement),
      folder_record_(read_record(files::joined(program_folder, RECORD_NAME))),
      user_folder_(user_folder) {
    if (!user_folder) {
        return;
    }
    user_record_ =
        files::or_nothing([&] { return read_record(files::joined(*user_folder, RECORD_NAME)); });
    originals_ = files::joined(*user_folder, ORIGINALS_FOLDER_NAME);
    if (os::make_folders(files::native_path(*originals_)) != 0) {
        originals_.reset();
        return;
    }
    index_ = files::or_nothing([&] {
                 return read_index(files::joined(*originals_, ORIGINALS_INDEX_NAME));
             }).value_or(std::nullopt);
}

formats::Fingerprint Ledger::fingerprint_of(const files::Place& file) {
    return seen_.fingerprint(file);
}

bool Ledger::holds(const files::Place& file, const formats::Fingerprint& fingerprint) {
    return seen_.holds(file, fingerprint);
}

std::vector<formats::Fingerprint> Ledger::translations() const {
    std::vector<formats::Fingerprint> known = folder_record_;
    if (user_record_) {
        known.insert(known.end(), user_record_->begin(), user_record_->end());
    }
    for (const formats::IndexEntry& entry : index_.value_or(std::vector<formats::IndexEntry>())) {
        known.push_back(entry.installed);
    }
    return known;
}

bool Ledger::copy_holds(const files::Place& copy, const formats::Fingerprint& fingerprint) {
    return files::or_nothing([&] { return seen_.holds(copy, fingerprint); }).value_or(false);
}

std::optional<formats::Fingerprint> Ledger::translation_in(const files::Place& file) {
    const std::optional<os::FileInfo> replacement =
        seen_.info(replacement_) && seen_.info(replacement_)->is_regular ? seen_.info(replacement_)
                                                                         : std::nullopt;
    if (seen_.info(file) && replacement && files::same_file(*seen_.info(file), *replacement)) {
        throw files::Failure(files::shown_path(replacement_), files::Step::Read,
                             files::Reason::SameFile);
    }
    const std::vector<formats::Fingerprint> known = translations();
    // Only a file of a translation's size and head is read whole.
    const formats::Fingerprint head = files::head_of(file);
    const bool like_replacement = replacement && same_head(files::head_of(replacement_), head);
    if (!like_replacement && std::none_of(known.begin(), known.end(), [&](const auto& translation) {
            return same_head(translation, head);
        })) {
        return std::nullopt;
    }
    const formats::Fingerprint whole = seen_.fingerprint(file);
    const bool is_replacement = like_replacement && seen_.fingerprint(replacement_) == whole;
    return has(known, whole) || is_replacement ? std::optional(whole) : std::nullopt;
}

std::optional<files::Place> Ledger::users_copy(const formats::Fingerprint& original) const {
    if (!originals_) {
        return std::nullopt;
    }
    return files::joined(*originals_, "\\" + formats::original_file_name(original));
}

std::vector<files::Place> Ledger::copies_of(const formats::Fingerprint& original) {
    // Only an index that could be read names an English: the user's folder is there.
    std::vector<files::Place> copies = {*users_copy(original), backup_};
    std::set<std::string> named = {files::shown_path(backup_)};
    for (auto entry = index_->rbegin(); entry != index_->rend(); ++entry) {
        if (entry->original == original && !entry->backup.empty() &&
            named.insert(entry->backup).second) {
            copies.push_back(files::native_place(entry->backup));
        }
    }
    for (const std::string& kept : kept_backups()) {
        copies.push_back(files::native_place(kept));
    }
    return copies;
}

std::map<std::string, const formats::IndexEntry*> Ledger::newest_entries(
    const std::optional<formats::Fingerprint>& translation, const std::string& game_file) const {
    std::map<std::string, const formats::IndexEntry*> newest;
    for (auto entry = index_->rbegin(); entry != index_->rend(); ++entry) {
        if (!translation || entry->installed == *translation) {
            newest.emplace(entry->game_file, &*entry);
        }
    }
    const auto this_game = newest.find(game_file);
    if (this_game != newest.end()) {
        return {*this_game};
    }
    return translation ? newest : std::map<std::string, const formats::IndexEntry*>();
}

std::optional<Ledger::English> Ledger::english_of(
    const std::optional<formats::Fingerprint>& translation, const std::string& game_file) {
    const std::map<std::string, const formats::IndexEntry*> newest =
        index_ ? newest_entries(translation, game_file)
               : std::map<std::string, const formats::IndexEntry*>();
    if (newest.empty()) {
        return std::nullopt;
    }
    English english{*newest.begin()->second, std::nullopt, {}, {}};
    std::set<std::string> originals;
    for (const auto& [game, entry] : newest) {
        if (originals.insert(files::shown_path(*users_copy(entry->original))).second) {
            english.either.push_back(files::shown_path(*users_copy(entry->original)));
        }
    }
    if (english.either.size() > 1) {
        return english;
    }
    english.either.clear();
    find_copy(english);
    return english;
}

void Ledger::find_copy(English& english) {
    const formats::Fingerprint& original = english.entry.original;
    for (const files::Place& copy : copies_of(original)) {
        if (copy_holds(copy, original)) {
            english.copy = copy;
            return;
        }
        // A user's copy holds what its name says; a backup that the index names, an English.
        const bool named_so = copy.path == users_copy(original)->path;
        if (files::path_exists(copy) &&
            (named_so || files::or_nothing([&] {
                             return holds_known_english(copy);
                         }).value_or(std::optional<bool>(false)) == false)) {
            english.damaged.push_back(files::shown_path(copy));
        }
    }
}

std::optional<bool> Ledger::holds_known_english(const files::Place& file) {
    const std::string shown = files::shown_path(file);
    if (!index_ || std::none_of(index_->begin(), index_->end(),
                                [&](const auto& entry) { return entry.backup == shown; })) {
        return std::nullopt;
    }
    // An original the index names, or one the user's folder keeps a whole copy of.
    const formats::Fingerprint held = seen_.fingerprint(file);
    const std::optional<files::Place> copy = users_copy(held);
    return std::any_of(index_->begin(), index_->end(),
                       [&](const auto& entry) { return entry.original == held; }) ||
           (copy && copy_holds(*copy, held));
}

const std::vector<std::string>& Ledger::kept_backups() {
    if (!kept_) {
        kept_.emplace();
        for (const std::string& name : kept_backup_names(files::names_in(program_folder_))) {
            kept_->push_back(files::shown_path(files::joined(program_folder_, "\\" + name)));
        }
    }
    return *kept_;
}

bool Ledger::keeps_elsewhere(const files::Place& file) {
    const formats::Fingerprint held = seen_.fingerprint(file);
    const std::optional<files::Place> copy = users_copy(held);
    const std::vector<std::string>& kept = kept_backups();
    return (copy && copy_holds(*copy, held)) || seen_.holds(backup_, held) ||
           std::any_of(kept.begin(), kept.end(), [&](const std::string& older) {
               return copy_holds(files::native_place(older), held);
           });
}

void Ledger::keep_copy(const formats::Fingerprint& original, const files::Place& from,
                       const files::Place* link_from, files::Writes& writes) {
    if (!originals_) {
        return;
    }
    const files::Place copy = *users_copy(original);
    const std::optional<os::FileInfo> info =
        files::or_nothing([&] { return seen_.info(copy); }).value_or(std::nullopt);
    if (copy_holds(copy, original)) {
        if (info && info->links > 1) {
            // A second name of a backup, as an earlier version made it: a file of its own now.
            writes.copy_checked(copy, copy, original, files::Need::MayFail, true);
        }
        return;
    }
    // The game's file lives on under a second name where it can; else `from` is copied then.
    if (!info && link_from != nullptr) {
        writes.link_before_last(*link_from, copy, from, original);
        return;
    }
    writes.copy_checked(from, copy, original, files::Need::MayFail);
}

void Ledger::add_to_record(std::vector<formats::Fingerprint>& record, const files::Place& file,
                           const formats::Fingerprint& installed, files::Need need,
                           files::Writes& writes) {
    if (!has(record, installed)) {
        before_.emplace_back(file, formats::record_text(record));
        record.push_back(installed);
        writes.write(formats::record_text(record), file, need);
    }
}

void Ledger::record(const formats::Fingerprint& installed, std::optional<formats::IndexEntry> over,
                    files::Writes& writes) {
    add_to_record(folder_record_, files::joined(program_folder_, RECORD_NAME), installed,
                  files::Need::Must, writes);
    if (user_record_) {
        add_to_record(*user_record_, files::joined(*user_folder_, RECORD_NAME), installed,
                      files::Need::MayFail, writes);
    }
    if (!over || !index_) {
        return;
    }
    over->installed = installed;
    // A later run of the same version over the same English, from the same folder, adds nothing.
    const auto newest = std::find_if(index_->rbegin(), index_->rend(), [&](const auto& entry) {
        return entry.installed == installed && entry.game_file == over->game_file;
    });
    if (newest != index_->rend() && newest->original == over->original &&
        newest->backup == over->backup) {
        return;
    }
    const files::Place index = files::joined(*originals_, ORIGINALS_INDEX_NAME);
    before_.emplace_back(index, formats::index_text(*index_));
    index_->push_back(*over);
    writes.write(formats::index_text(*index_), index, files::Need::MayFail);
}

void Ledger::commit(files::Writes& writes, const files::Place& game_file,
                    const formats::Fingerprint& installed) {
    try {
        writes.commit();
    } catch (...) {
        // Not in the game after all: the records must not name it.
        if (!files::or_nothing([&] {
                 return files::fingerprint_of(game_file) == installed;
             }).value_or(false)) {
            for (const auto& written : before_) {
                files::or_nothing([&written] {
                    return (files::write_file_contents(written.second, written.first), true);
                });
            }
        }
        throw;
    }
}
