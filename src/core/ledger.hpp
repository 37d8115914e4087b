// What the tool knows of the game's file and of the English below a translation, read once a run
// from every store: the record of installed translations beside the program and the user's own,
// the index of the user's copies of the game's originals in the user's folder of the tool, and the
// copies themselves. It alone tells a translation from the game's own text, knows which English
// lies below a translation and where a good copy of it is, keeps the user's copies whole, and
// records an install or takes one back. Only it knows that the user's folder may fail: what cannot
// be read there is passed over, what cannot be written there is dropped, and the folder beside the
// program does the work.
//
// Every copy is checked before it is trusted: a user's copy holds what its name says, a backup
// beside a tool holds an English the index knows, when the index names it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "files/safe_write.hpp"
#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"
#include "os/files.hpp"

class Ledger {
  public:
    // The stores of the program in `program_folder`, whose replacement is `replacement`, and of
    // the user whose folder of the tool is `user_folder`. Throws a files::Failure when the record
    // beside the program is there but cannot be read: the run must not take "cannot tell" for
    // "not a translation". An index that cannot be read is neither used nor written over.
    Ledger(const files::Place& program_folder, const std::optional<files::Place>& user_folder,
           const files::Place& replacement);

    // The file's whole fingerprint, read once a run. Throws when it cannot be read.
    formats::Fingerprint fingerprint_of(const files::Place& file);

    // Whether the index of the user's copies can be read, and so be added to.
    bool indexed() const { return index_.has_value(); }

    // The file's fingerprint when it holds a translation: the replacement beside the program, or
    // one that a record or the index lists; nothing when it holds anything else. Only a file of a
    // translation's size and head is read whole. Throws when it cannot be read.
    std::optional<formats::Fingerprint> translation_in(const files::Place& file);

    // The English below a translation, or last saved from a game's file: the original, the newest
    // install over it, and its first copy that holds it.
    struct English {
        formats::IndexEntry entry;
        std::optional<files::Place> copy;
        // Copies that should hold it (by their names, or as the index names them) but hold no
        // English the tool knows.
        std::vector<std::string> damaged;
        // Where the index cannot tell which of several games' English it is: their user's copies.
        std::vector<std::string> either;
    };

    // The English that the translation was last installed over in the game's file (shown path);
    // else in another spelling of it, where no other game's entry for the translation disagrees.
    // With `translation` missing: the English last saved from that game's file.
    std::optional<English> english_of(const std::optional<formats::Fingerprint>& translation,
                                      const std::string& game_file);

    // Whether a backup holds, whole, an original the index knows (false where it cannot be read);
    // nothing where the index does not name it, or cannot be read, and so cannot tell.
    std::optional<bool> holds_known_english(const files::Place& file);

    // Whether the file holds exactly `fingerprint`; false when it is missing. Throws when it is
    // there but cannot be read: for a file the run relies on (the game's, the backup, the
    // replacement), "cannot tell" is no answer.
    bool holds(const files::Place& file, const formats::Fingerprint& fingerprint);

    // The same for a copy the run can do without: false when it cannot be read.
    bool copy_holds(const files::Place& copy, const formats::Fingerprint& fingerprint);

    // Whether the tool keeps the file's bytes in another file: the backup beside the program, an
    // older backup kept beside it, or a user's copy. Throws when the file cannot be read.
    bool keeps_elsewhere(const files::Place& file);

    // The older backups kept beside the program, in the order of their numbers.
    const std::vector<std::string>& kept_backups();

    // The user's copy of the original, whole once `writes` are committed, unless it is kept
    // already: `from` copied, or, where `link_from` (the game's file that it is, about to be
    // replaced) lies on the user's folder's volume, that file itself under a second name. A user's
    // copy that shares its file with another name becomes a file of its own.
    void keep_copy(const formats::Fingerprint& original, const files::Place& from,
                   const files::Place* link_from, files::Writes& writes);

    // The user's copy of an original, where the user's folder holds one.
    std::optional<files::Place> users_copy(const formats::Fingerprint& original) const;

    // Records, in `writes`, that `installed` went into the game, over the English `over` when the
    // tool knows it: in the record beside the program, the user's own, and the index.
    void record(const formats::Fingerprint& installed, std::optional<formats::IndexEntry> over,
                files::Writes& writes);

    // Commits the writes. Where that fails, the records are written back as they were before
    // record(), as far as they can be, unless the game's file holds the installed text all the
    // same; the failure goes on.
    void commit(files::Writes& writes, const files::Place& game_file,
                const formats::Fingerprint& installed);

  private:
    // What the system knows of the file, looked at once a run. Throws when it cannot look.
    const std::optional<os::FileInfo>& look_at(const files::Place& file);
    std::vector<files::Place> copies_of(const formats::IndexEntry& english);

    files::Place program_folder_;
    files::Place backup_;
    files::Place replacement_;
    std::vector<formats::Fingerprint> folder_record_;
    std::optional<files::Place> user_folder_;
    std::optional<files::Place> originals_;                         // the user's copies' folder
    std::optional<std::vector<formats::Fingerprint>> user_record_;  // none: cannot be read
    std::optional<std::vector<formats::IndexEntry>> index_;         // none: cannot be read
    std::optional<std::vector<std::string>> kept_;
    std::map<std::string, formats::Fingerprint> read_;  // the fingerprints read, by path
    std::map<std::string, std::optional<os::FileInfo>> looked_;
    std::vector<std::pair<files::Place, std::string>> before_;  // what record() wrote over
};
