#include "host/bottles_placeholder.hpp"

#include <cstdint>
#include <vector>

#include "host/utf16.hpp"

namespace {

const std::string KEY = "Path:";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_blank(text[begin])) {
        ++begin;
    }
    while (end > begin && (is_blank(text[end - 1]) || text[end - 1] == '\r')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// The value's lines, trimmed: the rest of the key's line, and the indented lines that continue it.
std::optional<std::vector<std::string>> value_lines(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, KEY.size(), KEY) != 0) {
            continue;
        }
        std::vector<std::string> value = {trimmed(lines[i].substr(KEY.size()))};
        for (++i; i < lines.size() && !lines[i].empty() && is_blank(lines[i][0]); ++i) {
            value.push_back(trimmed(lines[i]));
        }
        return value;
    }
    return std::nullopt;
}

// Folded lines are one line: each break is a blank.
std::string folded(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

std::optional<unsigned> hex_value(const std::string& digits) {
    unsigned value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// A code point as UTF-8; nothing for one that is no character (a surrogate, past U+10FFFF).
std::optional<std::string> utf8_of(unsigned code_point) {
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return std::nullopt;
    }
    std::u16string unit;
    if (code_point >= 0x10000) {
        code_point -= 0x10000;
        unit = {static_cast<char16_t>(0xD800 + (code_point >> 10)),
                static_cast<char16_t>(0xDC00 + (code_point & 0x3FF))};
    } else {
        unit = {static_cast<char16_t>(code_point)};
    }
    return utf16_to_utf8(unit.data(), unit.size());
}

// The text of a double-quoted scalar from just after its opening quote: escapes read, and a break
// after a backslash joins the lines with nothing between them.
std::optional<std::string> double_quoted(const std::vector<std::string>& lines) {
    std::string raw;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t last_text = raw.find_last_not_of('\\');
        const size_t backslashes =
            raw.size() - (last_text == std::string::npos ? 0 : last_text + 1);
        const bool escaped_break = backslashes % 2 == 1;
        if (i > 0) {
            raw = escaped_break ? raw.substr(0, raw.size() - 1) : raw + " ";
        }
        raw += lines[i];
    }
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"') {
            return i + 1 == raw.size() ? std::optional<std::string>(text) : std::nullopt;
        }
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        if (++i == raw.size()) {
            return std::nullopt;
        }
        const char escape = raw[i];
        const size_t digits = escape == 'x' ? 2 : escape == 'u' ? 4 : escape == 'U' ? 8 : 0;
        if (digits > 0) {
            const std::optional<unsigned> code =
                i + digits < raw.size() ? hex_value(raw.substr(i + 1, digits)) : std::nullopt;
            const std::optional<std::string> character = code ? utf8_of(*code) : std::nullopt;
            if (!character) {
                return std::nullopt;
            }
            text += *character;
            i += digits;
            continue;
        }
        const std::string simple = "0abtnvfre \"/\\";
        const std::string meaning = std::string("\0\a\b\t\n\v\f\r\x1b \"/\\", 13);
        const size_t at = simple.find(escape);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        text += meaning[at];
    }
    return std::nullopt;  // never closed
}

// The text of a single-quoted scalar from just after its opening quote: '' is a quote.
std::optional<std::string> single_quoted(const std::string& raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\'') {
            text += raw[i];
        } else if (i + 1 < raw.size() && raw[i + 1] == '\'') {
            text += '\'';
            ++i;
        } else {
            return i + 1 == raw.size() ? std::optional<std::string>(text) : std::nullopt;
        }
    }
    return std::nullopt;
}

// A plain scalar ends before a comment.
std::string plain(const std::string& raw) {
    const size_t comment = raw.find(" #");
    return trimmed(raw.substr(0, comment));
}

}  // namespace

std::optional<std::string> read_placeholder_path(const std::string& text) {
    std::optional<std::vector<std::string>> lines = value_lines(text);
    if (!lines || lines->front().empty()) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    const char opening = lines->front().front();
    if (opening == '"') {
        lines->front().erase(0, 1);
        value = double_quoted(*lines);
    } else if (opening == '\'') {
        value = single_quoted(folded(*lines).substr(1));
    } else {
        value = plain(folded(*lines));
    }
    if (!value || value->empty() || value->front() != '/' ||
        value->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return value;
}
