#include "formats/console_width.hpp"

#include <utility>

#include "formats/utf16.hpp"

namespace formats {

namespace {

// The wide ranges of Unicode's East Asian Width (W and F) that a player's text can hold.
const std::pair<char32_t, char32_t> WIDE[] = {
    {0x1100, 0x115F}, {0x2190, 0x21FF},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool is_wide(char32_t character) {
    for (const auto& [first, last] : WIDE) {
        if (character >= first && character <= last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t columns_of(const std::string& text) {
    const std::u16string units = utf8_to_utf16(text);
    std::size_t columns = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t character = units[i];
        if (character >= 0xD800 && character <= 0xDBFF && i + 1 < units.size()) {
            character = 0x10000 + ((character - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        columns += is_wide(character) ? 2 : 1;
    }
    return columns;
}

}  // namespace formats
