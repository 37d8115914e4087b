// Fuzzes the reading of the record of installed translations, as a player's editor may leave it,
// and of the index of the user's copies of the originals: whatever the bytes, each reader ends, and
// what it reads, written back in the program's own form, reads back the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "formats/originals_index.hpp"
#include "formats/record_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<formats::Fingerprint> read = formats::parse_record(text);
    if (formats::parse_record(formats::record_text(read)) != read) {
        std::abort();
    }
    // An index the program cannot read (not UTF-8, a NUL) is read as none at all.
    const std::optional<std::vector<formats::IndexEntry>> read_index = formats::parse_index(text);
    if (!read_index) {
        return 0;
    }
    const std::vector<formats::IndexEntry>& entries = *read_index;
    const std::optional<std::vector<formats::IndexEntry>> again_read =
        formats::parse_index(formats::index_text(entries));
    if (!again_read) {
        std::abort();
    }
    const std::vector<formats::IndexEntry>& again = *again_read;
    const auto same = [](const formats::IndexEntry& a, const formats::IndexEntry& b) {
        return a.installed == b.installed && a.original == b.original && a.saved_at == b.saved_at &&
               a.game_file == b.game_file && a.backup == b.backup;
    };
    if (!std::equal(entries.begin(), entries.end(), again.begin(), again.end(), same)) {
        std::abort();
    }
    return 0;
}
