#include "formats/originals_index.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "formats/record_text.hpp"
#include "formats/utf16.hpp"

namespace formats {

namespace {

const char* const INDEX_HEADER =
    "# ouo-patch 存在這個資料夾裡的遊戲原本的檔案，和裝在它們上面的翻譯。"
    "請不要修改這個檔案。";

const std::size_t FIELDS = 5;

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end = line.find(separator); end != std::string::npos;
         end = line.find(separator, start)) {
        pieces.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(line.substr(start));
    return pieces;
}

std::optional<IndexEntry> parse_entry(const std::string& line) {
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() != FIELDS) {
        return std::nullopt;
    }
    const std::optional<Fingerprint> installed = parse_fingerprint(fields[0]);
    const std::optional<Fingerprint> original = parse_fingerprint(fields[1]);
    if (!installed || !original) {
        return std::nullopt;
    }
    return IndexEntry{*installed, *original, fields[2], fields[3], fields[4]};
}

}  // namespace

std::string index_text(const std::vector<IndexEntry>& entries) {
    std::string text = std::string(INDEX_HEADER) + "\n";
    for (const IndexEntry& entry : entries) {
        text += fingerprint_text(entry.installed) + "\t" + fingerprint_text(entry.original) + "\t" +
                entry.saved_at + "\t" + entry.game_file + "\t" + entry.backup + "\n";
    }
    return text;
}

std::optional<std::vector<IndexEntry>> parse_index(const std::string& bytes) {
    const std::vector<std::string> lines = lines_of_text(bytes);
    std::vector<IndexEntry> entries;
    for (const std::string& line : lines) {
        if (!is_valid_utf8(line) || line.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        if (std::optional<IndexEntry> entry = parse_entry(line)) {
            entries.push_back(*entry);
        }
    }
    return entries;
}

std::string utc_text(std::int64_t seconds) {
    // Days since 1970 to a date of the Gregorian calendar (Howard Hinnant's civil_from_days).
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t in_day = seconds - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(in_day / 3600),
                  static_cast<long long>(in_day / 60 % 60), static_cast<long long>(in_day % 60));
    return text;
}

std::string original_file_name(const Fingerprint& original) {
    std::string name = fingerprint_text(original);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name + ".bin";
}

}  // namespace formats
