// What the tool knows, read once a run from every store (the records of installed translations
// beside the program and the user's own, the index of the user's copies of the game's originals,
// the copies): it alone tells a translation from the game's own text, knows the English below a
// translation and a good copy of it, keeps the user's copies whole, and records an install. Only
// it knows that the user's folder may fail: what cannot be read there is passed over, what cannot
// be written there is dropped. A copy is trusted only once checked: a user's copy holds what its
// name says, a backup that the index names holds an English the tool knows.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"
#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"
#include "os/files.hpp"

class Ledger {
  public:
    // Throws a files::Failure when the record beside the program is there but cannot be read: the
    // run must not take "cannot tell" for "not a translation". An index that cannot be read is
    // neither used nor written over.
    Ledger(const files::Place& program_folder, const std::optional<files::Place>& user_folder,
           const files::Place& replacement);

    // The file's whole fingerprint, read once a run. Throws when it cannot be read.
    formats::Fingerprint fingerprint_of(const files::Place& file);

    // Whether the index of the user's copies can be read, and so be added to.
    bool indexed() const { return index_.has_value(); }

    // The file's fingerprint when it holds a translation (the replacement, or one that a record
    // or the index lists); nothing when it holds anything else. Throws when it cannot be read.
    std::optional<formats::Fingerprint> translation_in(const files::Place& file);

    // An English: the newest install over it, its first copy that holds it, the copies before
    // that which should but hold no English the tool knows, and where the index cannot tell which
    // of several games' English it is, their user's copies.
    struct English {
        formats::IndexEntry entry;
        std::optional<files::Place> copy;
        std::vector<std::string> damaged;
        std::vector<std::string> either;
    };

    // The English that the translation was last installed over in the game's file (shown path);
    // else in another spelling of it, where no other game's entry for the translation disagrees.
    // With `translation` missing: the English last saved from that game's file.
    std::optional<English> english_of(const std::optional<formats::Fingerprint>& translation,
                                      const std::string& game_file);

    // Whether a backup holds, whole, an original the index knows; nothing where the index does not
    // name it, or cannot be read, and so cannot tell. Throws when the backup cannot be read.
    std::optional<bool> holds_known_english(const files::Place& file);

    // Whether the file holds exactly `fingerprint`. Throws when it cannot be read: for a file the
    // run relies on, "cannot tell" is no answer. For a copy it can do without: false then.
    bool holds(const files::Place& file, const formats::Fingerprint& fingerprint);
    bool copy_holds(const files::Place& copy, const formats::Fingerprint& fingerprint);

    // Whether the tool keeps the file's bytes in another file: the backup beside the program, an
    // older backup kept beside it, or a user's copy. Throws when the file cannot be read.
    bool keeps_elsewhere(const files::Place& file);

    // The older backups kept beside the program, in the order of their numbers.
    const std::vector<std::string>& kept_backups();

    // The user's copy of the original, whole once `writes` are committed: `from` copied, or
    // `link_from` (the game's file, about to be replaced) under a second name where it lies on the
    // user's folder's volume. One that shares its file with another name becomes one of its own.
    void keep_copy(const formats::Fingerprint& original, const files::Place& from,
                   const files::Place* link_from, files::Writes& writes);

    // The user's copy of an original, where the user's folder holds one.
    std::optional<files::Place> users_copy(const formats::Fingerprint& original) const;

    // Records, in `writes`, that `installed` went into the game, over `over` where it is known.
    void record(const formats::Fingerprint& installed, std::optional<formats::IndexEntry> over,
                files::Writes& writes);

    // Commits the writes. Where that fails and the game's file does not hold `installed`, the
    // records are written back as they were; the failure goes on.
    void commit(files::Writes& writes, const files::Place& game_file,
                const formats::Fingerprint& installed);

  private:
    // The newest entry of each game's file for the translation (any where there is none): this
    // game's alone where it has one, else the others' (none without a translation).
    std::map<std::string, const formats::IndexEntry*> newest_entries(
        const std::optional<formats::Fingerprint>& translation, const std::string& game_file) const;
    // The translations that the records and the index list.
    std::vector<formats::Fingerprint> translations() const;
    // The first copy that holds the English, and the damaged ones before it.
    void find_copy(English& english);
    std::vector<files::Place> copies_of(const formats::Fingerprint& original);
    void add_to_record(std::vector<formats::Fingerprint>& record, const files::Place& file,
                       const formats::Fingerprint& installed, files::Need need,
                       files::Writes& writes);

    files::Place program_folder_;
    files::Place backup_;
    files::Place replacement_;
    std::vector<formats::Fingerprint> folder_record_;
    std::optional<files::Place> user_folder_;
    std::optional<files::Place> originals_;                         // the user's copies' folder
    std::optional<std::vector<formats::Fingerprint>> user_record_;  // none: cannot be read
    std::optional<std::vector<formats::IndexEntry>> index_;         // none: cannot be read
    std::optional<std::vector<std::string>> kept_;
    files::Seen seen_;
    std::vector<std::pair<files::Place, std::string>> before_;  // what record() wrote over
};
