#include "core/install_record.hpp"

#include <algorithm>

#include "core/game_layout.hpp"
#include "files/failure.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"
#include "formats/record_text.hpp"

namespace {

// No record of many versions comes near this.
const std::size_t LARGEST_RECORD = 1 << 20;

std::vector<formats::Fingerprint> read_record(const files::Place& record) {
    const std::optional<std::string> text = files::read_small_file(record, LARGEST_RECORD);
    return text ? formats::parse_record(*text) : std::vector<formats::Fingerprint>();
}

// The user's record, or nothing when it cannot be read.
std::optional<std::vector<formats::Fingerprint>> read_user_record(const files::Place& record) {
    try {
        return read_record(record);
    } catch (const files::Failure&) {
        return std::nullopt;
    }
}

bool holds(const std::vector<formats::Fingerprint>& installed,
           const formats::Fingerprint& fingerprint) {
    return std::find(installed.begin(), installed.end(), fingerprint) != installed.end();
}

}  // namespace

Records records_of(const files::Place& program_folder,
                   const std::optional<files::Place>& user_folder) {
    Records records{files::joined(program_folder, RECORD_NAME), std::nullopt};
    if (user_folder) {
        records.user = files::joined(*user_folder, RECORD_NAME);
    }
    return records;
}

std::vector<formats::Fingerprint> read_records(const Records& records) {
    std::vector<formats::Fingerprint> installed = read_record(records.folder);
    if (records.user) {
        add_all(installed,
                read_user_record(*records.user).value_or(std::vector<formats::Fingerprint>()));
    }
    return installed;
}

std::optional<formats::Fingerprint> recorded_as(const std::vector<formats::Fingerprint>& installed,
                                                const files::Place& file) {
    const formats::Fingerprint head = files::head_of(file);
    const auto same_start = [&head](const formats::Fingerprint& f) {
        return f.size == head.size && f.head == head.head;
    };
    if (std::none_of(installed.begin(), installed.end(), same_start)) {
        return std::nullopt;
    }
    const formats::Fingerprint whole = files::fingerprint_of(file);
    return holds(installed, whole) ? std::optional<formats::Fingerprint>(whole) : std::nullopt;
}

bool is_recorded(const std::vector<formats::Fingerprint>& installed, const files::Place& file) {
    return recorded_as(installed, file).has_value();
}

std::optional<formats::Fingerprint> translation_in(
    const files::Place& file, const files::Place* replacement,
    const std::vector<formats::Fingerprint>& installed) {
    if (replacement != nullptr && files::files_hold_same_bytes(file, *replacement)) {
        return files::fingerprint_of(file);
    }
    return recorded_as(installed, file);
}

void add_all(std::vector<formats::Fingerprint>& installed,
             const std::vector<formats::Fingerprint>& more) {
    for (const formats::Fingerprint& fingerprint : more) {
        if (!holds(installed, fingerprint)) {
            installed.push_back(fingerprint);
        }
    }
}

namespace {

// Adds the fingerprint to the record, which holds `held`, unless it is there; what the record held
// goes into `before` first.
void add_to_record(const files::Place& record, const std::vector<formats::Fingerprint>& held,
                   const formats::Fingerprint& installed, std::vector<RecordBefore>& before,
                   files::FlushLater& later) {
    if (holds(held, installed)) {
        return;
    }
    before.push_back({record, held});
    std::vector<formats::Fingerprint> now = held;
    now.push_back(installed);
    files::write_file_contents(formats::record_text(now), record, &later);
}

}  // namespace

void add_to_records(const Records& records, const formats::Fingerprint& installed,
                    std::vector<RecordBefore>& before, files::FlushLater& folder_later,
                    files::FlushLater& user_later) {
    add_to_record(records.folder, read_record(records.folder), installed, before, folder_later);
    if (!records.user) {
        return;
    }
    if (const std::optional<std::vector<formats::Fingerprint>> in_user =
            read_user_record(*records.user)) {
        try {
            add_to_record(*records.user, *in_user, installed, before, user_later);
        } catch (const files::Failure&) {
            // The folder's record is enough for this folder; the user's may be written later.
        }
    }
}

void take_back(const std::vector<RecordBefore>& before) {
    for (const RecordBefore& record : before) {
        try {
            files::write_file_contents(formats::record_text(record.installed), record.record);
        } catch (const files::Failure&) {
            // The record keeps naming a file that was never installed; the run's report says
            // what failed.
        }
    }
}
