#include "formats/record_text.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "formats/utf16.hpp"

namespace formats {

namespace {

// The record's first line, for whoever opens it.
const char* const RECORD_HEADER =
    "# ouo-patch 裝過的翻譯檔（大小、開頭和全部的 "
    "XXH64），用來認出它們，別讓它們被當成原本的檔案。"
    "請不要修改或刪除這個檔案。";

const std::size_t HASH_DIGITS = 16;

bool all_of_digits(const std::string& text, int (*is_digit)(int)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [is_digit](char c) {
        return is_digit(static_cast<unsigned char>(c)) != 0;
    });
}

bool is_hash(const std::string& text) {
    return text.size() == HASH_DIGITS && all_of_digits(text, std::isxdigit);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The fields of a line, between blanks and tabs.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) {
            ++at;
        }
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

}  // namespace

// A line cut short never reads as another fingerprint: each hash must have all its digits.
std::optional<Fingerprint> parse_fingerprint(const std::string& line) {
    const std::vector<std::string> fields = fields_of(line);
    if (fields.size() != 3 || !all_of_digits(fields[0], std::isdigit) || !is_hash(fields[1]) ||
        !is_hash(fields[2])) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long bytes = std::strtoull(fields[0].c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return Fingerprint{bytes, std::strtoull(fields[1].c_str(), nullptr, 16),
                       std::strtoull(fields[2].c_str(), nullptr, 16)};
}

std::vector<Fingerprint> parse_record(const std::string& bytes) {
    std::vector<Fingerprint> installed;
    for (const std::string& line : lines_of_text(bytes)) {
        if (std::optional<Fingerprint> fingerprint = parse_fingerprint(line)) {
            installed.push_back(*fingerprint);
        }
    }
    return installed;
}

std::vector<std::string> lines_of_text(const std::string& bytes) {
    const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
    std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    if (little || big) {
        std::u16string units;
        for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
            const unsigned first = static_cast<unsigned char>(bytes[at]);
            const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
            units.push_back(
                static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
        }
        text = utf16_to_utf8(units.data(), units.size());
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // A line ends at "\n", "\r\n" or a lone "\r".
        size_t end = text.find_first_of("\r\n", start);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string record_text(const std::vector<Fingerprint>& installed) {
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const Fingerprint& fingerprint : installed) {
        text += fingerprint_text(fingerprint) + "\n";
    }
    return text;
}

std::string fingerprint_text(const Fingerprint& fingerprint) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu %016llx %016llx",
                  static_cast<unsigned long long>(fingerprint.size),
                  static_cast<unsigned long long>(fingerprint.head),
                  static_cast<unsigned long long>(fingerprint.hash));
    return text;
}

}  // namespace formats
