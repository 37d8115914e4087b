#include "core/originals.hpp"

#include <algorithm>

#include "core/game_layout.hpp"
#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"
#include "os/files.hpp"

namespace {

// Far more installs than a player makes.
const std::size_t LARGEST_INDEX = 8 << 20;

}  // namespace

Originals::Originals(const std::optional<files::Place>& user_folder) {
    if (!user_folder) {
        return;
    }
    folder_ = files::joined(*user_folder, ORIGINALS_FOLDER_NAME);
    if (os::make_folders(files::native_path(*folder_)) != 0) {
        folder_.reset();
        return;
    }
    const files::Place index = files::joined(*folder_, ORIGINALS_INDEX_NAME);
    try {
        if (const std::optional<std::string> text = files::read_small_file(index, LARGEST_INDEX)) {
            entries_ = formats::parse_index(*text);
        } else if (!files::path_is_taken(index)) {
            entries_.emplace();
        }
    } catch (const files::Failure&) {
        // Cannot tell what it holds: it is neither read nor written.
    }
}

std::vector<formats::Fingerprint> Originals::installed() const {
    std::vector<formats::Fingerprint> installed;
    for (const formats::IndexEntry& entry : entries_.value_or(std::vector<formats::IndexEntry>())) {
        installed.push_back(entry.installed);
    }
    return installed;
}

files::Place Originals::copy_of(const formats::Fingerprint& original) const {
    return files::joined(*folder_, "\\" + formats::original_file_name(original));
}

void Originals::keep(const files::Place& saved, const formats::Fingerprint& original,
                     files::FlushLater& later) {
    if (!folder_) {
        return;
    }
    try {
        files::link_or_copy(saved, copy_of(original), &later);
    } catch (const files::Failure&) {
        // The backup beside the tool still holds it.
    }
}

namespace {

// Whether the file is there and holds exactly the original's bytes.
bool holds(const files::Place& file, const formats::Fingerprint& original) {
    try {
        return files::path_exists(file) && files::fingerprint_of(file) == original;
    } catch (const files::Failure&) {
        return false;
    }
}

}  // namespace

std::optional<Originals::Copy> Originals::original_under(const formats::Fingerprint& installed,
                                                         const std::string& game_file) const {
    if (!entries_) {
        return std::nullopt;
    }
    const std::vector<formats::IndexEntry>& entries = *entries_;
    // The newest install of the translation into this game's file, else into any (the same game
    // named another way).
    auto newest = std::find_if(entries.rbegin(), entries.rend(), [&](const auto& entry) {
        return entry.installed == installed && entry.game_file == game_file;
    });
    if (newest == entries.rend()) {
        newest = std::find_if(entries.rbegin(), entries.rend(),
                              [&](const auto& entry) { return entry.installed == installed; });
    }
    if (newest == entries.rend()) {
        return std::nullopt;
    }
    const formats::Fingerprint& original = newest->original;
    const files::Place users_copy = copy_of(original);
    if (holds(users_copy, original)) {
        return Copy{*newest, users_copy};
    }
    for (auto saved = entries.rbegin(); saved != entries.rend(); ++saved) {
        const files::Place backup = files::native_place(saved->backup);
        if (saved->original == original && holds(backup, original)) {
            return Copy{*newest, backup};
        }
    }
    return std::nullopt;
}

void Originals::add(const formats::IndexEntry& entry, files::FlushLater& later) {
    if (!entries_) {
        return;
    }
    // A later run of the same version over the same original adds nothing.
    const auto newest = std::find_if(entries_->rbegin(), entries_->rend(), [&](const auto& known) {
        return known.installed == entry.installed;
    });
    if (newest != entries_->rend() && newest->original == entry.original) {
        return;
    }
    entries_->push_back(entry);
    try {
        files::write_file_contents(formats::index_text(*entries_),
                                   files::joined(*folder_, ORIGINALS_INDEX_NAME), &later);
    } catch (const files::Failure&) {
        entries_->pop_back();
    }
}
