// The user's own copies of the game's original files, each kept once in the user's folder of the
// tool under a name made of its fingerprint, and the index of what the tool installed over each:
// the English that a player saved once can be put back from any tool folder, whatever became of
// the folder that saved it. Where the user's folder cannot be had, read or written, all of it is
// passed over without a word: every tool folder keeps its own backup as well.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "files/safe_write.hpp"
#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"

class Originals {
  public:
    // The copies and the index in the user's folder, where there is one. An index that is there
    // but cannot be read is never written over: the run then neither reads nor adds to it.
    explicit Originals(const std::optional<files::Place>& user_folder);

    // Whether the index can be read and added to.
    bool indexed() const { return entries_.has_value(); }

    // The translations that the index names: installed by the tool, never an original, even
    // where a record that named them was deleted.
    std::vector<formats::Fingerprint> installed() const;

    // Keeps the user's copy of the original at `saved`, whose fingerprint `original` is, unless
    // it is kept already: a second name of the same file where both folders lie on one volume, a
    // copy otherwise; on the disk once `later` is flushed.
    void keep(const files::Place& saved, const formats::Fingerprint& original,
              files::FlushLater& later);

    // An original with a whole copy of it.
    struct Copy {
        formats::IndexEntry entry;  // the newest install over it
        files::Place place;         // the user's copy, or a backup that the index names
    };

    // The original that the translation was last installed over in the game's file (shown path),
    // or in any when the index names none there, where a copy of it still holds its bytes: the
    // user's own, else a backup that the index names.
    std::optional<Copy> original_under(const formats::Fingerprint& installed,
                                       const std::string& game_file) const;

    // Adds to the index that `entry.installed` went over `entry.original`, unless its newest entry
    // for that translation says so already; on the disk once `later` is flushed.
    void add(const formats::IndexEntry& entry, files::FlushLater& later);

  private:
    files::Place copy_of(const formats::Fingerprint& original) const;

    std::optional<files::Place> folder_;
    std::optional<std::vector<formats::IndexEntry>> entries_;
};
