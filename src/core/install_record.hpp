// The records of every replacement that the tool has installed: one beside the program, which
// travels with its folder, and the user's own, which every tool folder of the user shares (a new
// version unpacked into a new folder knows what an older folder installed). A game's file that
// equals one of them is a translation, never the game's own text: it is never saved as the
// original, and the restore may put the original back over it.
#pragma once

#include <optional>
#include <vector>

#include "files/place.hpp"
#include "files/safe_write.hpp"
#include "formats/fingerprint.hpp"

struct Records {
    files::Place folder;               // beside the program
    std::optional<files::Place> user;  // in the user's own folder, where there is one
};

// The records of the program in `program_folder`, and of the user whose folder is `user_folder`.
Records records_of(const files::Place& program_folder,
                   const std::optional<files::Place>& user_folder);

// What the records hold, together. A record that is missing, or holds nothing that reads, adds
// nothing. Throws when the folder's record is there but cannot be read: the run must not take
// "cannot tell" for "not a translation". The user's, when it cannot be read, adds nothing.
std::vector<formats::Fingerprint> read_records(const Records& records);

// The file's fingerprint when it is one of the recorded. Only a file of a recorded size and head
// is read whole.
std::optional<formats::Fingerprint> recorded_as(const std::vector<formats::Fingerprint>& installed,
                                                const files::Place& file);
bool is_recorded(const std::vector<formats::Fingerprint>& installed, const files::Place& file);

// The file's fingerprint when it is a translation: the replacement's bytes (`replacement`, where
// there is one beside the program), or a recorded translation; nothing when it is neither. Throws
// when the file cannot be read.
std::optional<formats::Fingerprint> translation_in(
    const files::Place& file, const files::Place* replacement,
    const std::vector<formats::Fingerprint>& installed);

// Adds what is not there yet.
void add_all(std::vector<formats::Fingerprint>& installed,
             const std::vector<formats::Fingerprint>& more);

// What a record held before a write, so that the write can be taken back.
struct RecordBefore {
    files::Place record;
    std::vector<formats::Fingerprint> installed;
};

// Adds the fingerprint to each record that lacks it, in the program's form, the folder's first;
// each is on the disk once its `later` is flushed. Throws when the folder's record cannot be
// written; the user's, when it cannot be read or written, is passed over, without a word. Each
// record is put in `before`, with what it held, before it is written: whatever is written can be
// taken back, even when a write fails.
void add_to_records(const Records& records, const formats::Fingerprint& installed,
                    std::vector<RecordBefore>& before, files::FlushLater& folder_later,
                    files::FlushLater& user_later);

// Writes the records back as they were, as far as it can; never throws.
void take_back(const std::vector<RecordBefore>& before);
