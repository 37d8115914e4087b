#include "core/ledger.hpp"

#include <algorithm>
#include <set>
#include <tuple>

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

// What `read` gives; nothing where the user's folder fails it.
template <typename Read>
auto read_or_nothing(const Read& read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const files::Failure&) {
        return std::nullopt;
    }
}

// The fingerprints a record lists; none where it is missing, or no small file. Throws when it is
// there but cannot be read.
std::vector<formats::Fingerprint> read_record(const files::Place& record) {
    return formats::parse_record(files::read_small_file(record, LARGEST_RECORD).value_or(""));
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
        read_or_nothing([&] { return read_record(files::joined(*user_folder, RECORD_NAME)); });
    originals_ = files::joined(*user_folder, ORIGINALS_FOLDER_NAME);
    if (os::make_folders(files::native_path(*originals_)) != 0) {
        originals_.reset();
        return;
    }
    const files::Place index = files::joined(*originals_, ORIGINALS_INDEX_NAME);
    index_ = read_or_nothing([&]() -> std::optional<std::vector<formats::IndexEntry>> {
                 if (const std::optional<std::string> text =
                         files::read_small_file(index, LARGEST_INDEX)) {
                     return formats::parse_index(*text);
                 }
                 if (files::path_is_taken(index)) {
                     return std::nullopt;  // no small file: what it holds cannot be told
                 }
                 return std::vector<formats::IndexEntry>();
             }).value_or(std::nullopt);
}

formats::Fingerprint Ledger::fingerprint_of(const files::Place& file) {
    const std::string key = files::shown_path(file);
    const auto known = read_.find(key);
    if (known != read_.end()) {
        return known->second;
    }
    return read_[key] = files::fingerprint_of(file);
}

const std::optional<os::FileInfo>& Ledger::look_at(const files::Place& file) {
    const std::string key = files::shown_path(file);
    const auto known = looked_.find(key);
    if (known != looked_.end()) {
        return known->second;
    }
    return looked_[key] = files::look_at(file);
}

bool Ledger::holds(const files::Place& file, const formats::Fingerprint& fingerprint) {
    const std::optional<os::FileInfo>& info = look_at(file);
    return info && info->is_regular && info->size == fingerprint.size &&
           fingerprint_of(file) == fingerprint;
}

bool Ledger::copy_holds(const files::Place& copy, const formats::Fingerprint& fingerprint) {
    return read_or_nothing([&] { return holds(copy, fingerprint); }).value_or(false);
}

std::optional<formats::Fingerprint> Ledger::translation_in(const files::Place& file) {
    const std::optional<os::FileInfo>& info = look_at(file);
    const std::optional<os::FileInfo> replacement =
        look_at(replacement_) && look_at(replacement_)->is_regular ? look_at(replacement_)
                                                                   : std::nullopt;
    if (info && replacement && files::same_file(*info, *replacement)) {
        throw files::Failure(files::shown_path(replacement_), files::Step::Read,
                             files::Reason::SameFile);
    }
    std::vector<formats::Fingerprint> known = folder_record_;
    if (user_record_) {
        known.insert(known.end(), user_record_->begin(), user_record_->end());
    }
    for (const formats::IndexEntry& entry : index_.value_or(std::vector<formats::IndexEntry>())) {
        known.push_back(entry.installed);
    }
    const formats::Fingerprint head = files::head_of(file);
    const bool like_replacement =
        replacement.has_value() && same_head(files::head_of(replacement_), head);
    if (!like_replacement && std::none_of(known.begin(), known.end(), [&](const auto& translation) {
            return same_head(translation, head);
        })) {
        return std::nullopt;
    }
    const formats::Fingerprint whole = fingerprint_of(file);
    if (has(known, whole) || (like_replacement && fingerprint_of(replacement_) == whole)) {
        return whole;
    }
    return std::nullopt;
}

std::optional<files::Place> Ledger::users_copy(const formats::Fingerprint& original) const {
    if (!originals_) {
        return std::nullopt;
    }
    return files::joined(*originals_, "\\" + formats::original_file_name(original));
}

std::vector<files::Place> Ledger::copies_of(const formats::IndexEntry& english) {
    std::vector<files::Place> copies;
    if (const std::optional<files::Place> copy = users_copy(english.original)) {
        copies.push_back(*copy);
    }
    copies.push_back(backup_);
    std::set<std::string> named = {files::shown_path(backup_)};
    for (auto entry = index_->rbegin(); entry != index_->rend(); ++entry) {
        if (entry->original == english.original && !entry->backup.empty() &&
            named.insert(entry->backup).second) {
            copies.push_back(files::native_place(entry->backup));
        }
    }
    for (const std::string& kept : kept_backups()) {
        copies.push_back(files::native_place(kept));
    }
    return copies;
}

std::optional<Ledger::English> Ledger::english_of(
    const std::optional<formats::Fingerprint>& translation, const std::string& game_file) {
    if (!index_) {
        return std::nullopt;
    }
    // The newest entry of each game's file: this game's, else those of the others, which must
    // agree.
    std::map<std::string, const formats::IndexEntry*> newest;
    for (auto entry = index_->rbegin(); entry != index_->rend(); ++entry) {
        if (!translation || entry->installed == *translation) {
            newest.emplace(entry->game_file, &*entry);
        }
    }
    const auto this_game = newest.find(game_file);
    if (this_game == newest.end() && !translation) {
        return std::nullopt;
    }
    if (this_game != newest.end()) {
        newest = {*this_game};
    }
    if (newest.empty()) {
        return std::nullopt;
    }
    English english{*newest.begin()->second, std::nullopt, {}, {}};
    std::set<std::string> either;
    for (const auto& [game, entry] : newest) {
        if (entry->original != english.entry.original) {
            english.either.push_back(files::shown_path(*users_copy(entry->original)));
        }
    }
    if (!english.either.empty()) {
        english.either.push_back(files::shown_path(*users_copy(english.entry.original)));
        return english;
    }
    const std::optional<files::Place> named_copy = users_copy(english.entry.original);
    for (const files::Place& copy : copies_of(english.entry)) {
        if (copy_holds(copy, english.entry.original)) {
            english.copy = copy;
            break;
        }
        // A user's copy holds what its name says; a backup that the index names, an English.
        const bool users = named_copy && copy.path == named_copy->path;
        if (files::path_exists(copy) &&
            (users || read_or_nothing([&] {
                          return holds_known_english(copy);
                      }).value_or(std::optional<bool>(false)) == false)) {
            english.damaged.push_back(files::shown_path(copy));
        }
    }
    return english;
}

std::optional<bool> Ledger::holds_known_english(const files::Place& file) {
    const std::string shown = files::shown_path(file);
    if (!index_ || std::none_of(index_->begin(), index_->end(),
                                [&](const auto& entry) { return entry.backup == shown; })) {
        return std::nullopt;
    }
    if (!look_at(file)) {
        return false;
    }
    // An original the index names, or one the user's folder keeps a whole copy of.
    const formats::Fingerprint held = fingerprint_of(file);
    const std::optional<files::Place> copy = users_copy(held);
    return std::any_of(index_->begin(), index_->end(),
                       [&](const auto& entry) { return entry.original == held; }) ||
           (copy && copy_holds(*copy, held));
}

const std::vector<std::string>& Ledger::kept_backups() {
    if (kept_) {
        return *kept_;
    }
    // In the order of their numbers, each compared as its digits, shorter first: a name the
    // player made may hold more digits than any integer.
    std::vector<std::tuple<size_t, std::string, std::string>> found;
    for (const std::string& name : files::names_in(program_folder_)) {
        if (is_kept_backup_name(name)) {
            const size_t start = name.find('.') + 1;
            std::string digits = name.substr(start, name.rfind('.') - start);
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            found.emplace_back(digits.size(), digits,
                               files::shown_path(files::joined(program_folder_, "\\" + name)));
        }
    }
    std::sort(found.begin(), found.end());
    kept_.emplace();
    for (const auto& [length, digits, place] : found) {
        kept_->push_back(place);
    }
    return *kept_;
}

bool Ledger::keeps_elsewhere(const files::Place& file) {
    const formats::Fingerprint held = fingerprint_of(file);
    const std::optional<files::Place> copy = users_copy(held);
    if ((copy && copy_holds(*copy, held)) || holds(backup_, held)) {
        return true;
    }
    const std::vector<std::string>& kept = kept_backups();
    return std::any_of(kept.begin(), kept.end(), [&](const std::string& older) {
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
        read_or_nothing([&] { return look_at(copy); }).value_or(std::nullopt);
    if (copy_holds(copy, original)) {
        if (info && info->links > 1) {
            // A second name of a backup, as an earlier version made it: a file of its own now.
            writes.copy_checked(copy, copy, original, files::Need::MayFail, true);
        }
        return;
    }
    // (The game's file was looked at already: only a look in the user's folder may fail here.)
    const std::optional<os::FileInfo> folder =
        read_or_nothing([&] { return files::look_at(*originals_); }).value_or(std::nullopt);
    if (!info && link_from != nullptr && look_at(*link_from) && folder &&
        look_at(*link_from)->volume == folder->volume) {
        writes.link_before_last(*link_from, copy, from, original);
        return;
    }
    writes.copy_checked(from, copy, original, files::Need::MayFail);
}

void Ledger::record(const formats::Fingerprint& installed, std::optional<formats::IndexEntry> over,
                    files::Writes& writes) {
    const files::Place folder_record = files::joined(program_folder_, RECORD_NAME);
    if (!has(folder_record_, installed)) {
        before_.emplace_back(folder_record, formats::record_text(folder_record_));
        folder_record_.push_back(installed);
        writes.write(formats::record_text(folder_record_), folder_record);
    }
    if (user_record_ && !has(*user_record_, installed)) {
        const files::Place user_record = files::joined(*user_folder_, RECORD_NAME);
        before_.emplace_back(user_record, formats::record_text(*user_record_));
        user_record_->push_back(installed);
        writes.write(formats::record_text(*user_record_), user_record, files::Need::MayFail);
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
        if (!read_or_nothing([&] {
                 return files::fingerprint_of(game_file) == installed;
             }).value_or(false)) {
            for (const auto& [file, text] : before_) {
                read_or_nothing([&] {
                    files::write_file_contents(text, file);
                    return true;
                });
            }
        }
        throw;
    }
}
