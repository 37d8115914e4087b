// The index of the user's copies of the originals: what the program writes, it reads back, paths
// with blanks and Chinese in them too; a line cut short or changed is passed over.
#include "formats/originals_index.hpp"

#include <gtest/gtest.h>

#include "formats/utf16.hpp"

namespace formats {

bool operator==(const IndexEntry& a, const IndexEntry& b) {
    return a.installed == b.installed && a.original == b.original && a.saved_at == b.saved_at &&
           a.game_file == b.game_file && a.backup == b.backup;
}

void PrintTo(const IndexEntry& entry, std::ostream* out) {
    *out << entry.installed.size << "/" << entry.original.size << " " << entry.saved_at << " "
         << entry.game_file << " " << entry.backup;
}

}  // namespace formats

namespace {

using formats::IndexEntry;

const IndexEntry FIRST = {{3, 0x2, 0x1},
                          {18446744073709551615ULL, 0, 0xFFFFFFFFFFFFFFFFULL},
                          "2026-12-16T02:31:22Z",
                          "C:\\Program Files (x86)\\Quorlan Games\\遊戲\\LocalizedText_en_us.bin",
                          "D:\\Tools 2\\OuO_bkup.bin"};
const IndexEntry SECOND = {{5, 0xA, 0xB}, {7, 0xC, 0xD}, "", "/home/me/game.bin", ""};

TEST(OriginalsIndexTest, ReadsBackWhatItWritesAndPassesOverTheRest) {
    const std::string text = formats::index_text({FIRST, SECOND});
    EXPECT_EQ(formats::parse_index(text), (std::vector<IndexEntry>{FIRST, SECOND}));
    std::string notepad_unicode = "\xFF\xFE";  // as Notepad saves "Unicode": UTF-16 LE, CRLF
    for (const char16_t unit : formats::utf8_to_utf16(text)) {
        if (unit == u'\n') {
            notepad_unicode += std::string("\r\0", 2);
        }
        notepad_unicode +=
            std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }

    const std::string second_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
    const struct {
        const char* name;
        std::string text;
        std::vector<IndexEntry> read;
    } cases[] = {
        {"Windows line breaks and a byte-order mark",
         "\xEF\xBB\xBF# x\r\n" + second_line,
         {SECOND}},
        {"saved by Notepad as Unicode", notepad_unicode, {FIRST, SECOND}},
        {"line ends of old Macs and blank lines",
         "# x\r\r" + second_line.substr(0, second_line.size() - 1) + "\r\r\n",
         {SECOND}},
        {"the last line cut short", text.substr(0, text.size() - 30), {FIRST}},
        {"a field too many",
         text + second_line.substr(0, second_line.size() - 1) + "\tmore\n",
         {FIRST, SECOND}},
        {"a hash cut short", "3 2 1\t5 000000000000000a 000000000000000b\t\t\t\n", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::parse_index(c.text), c.read) << c.name;
    }
    // Another encoding: a form this program cannot read, which it must not write over.
    EXPECT_EQ(formats::parse_index(text + "\xAB\x5C\n"), std::nullopt) << "Big5, as ANSI in Taiwan";
    EXPECT_EQ(formats::parse_index(std::string(40, '\0')), std::nullopt);
}

TEST(OriginalsIndexTest, WritesMomentsAsUtcAndNamesCopiesByTheirFingerprint) {
    EXPECT_EQ(formats::utc_text(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(formats::utc_text(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(formats::utc_text(1797042682), "2026-12-12T02:31:22Z");
    EXPECT_EQ(formats::utc_text(4107542399), "2100-02-28T23:59:59Z");
    EXPECT_EQ(formats::original_file_name({3, 0x2, 0xABCDEF}),
              "3-0000000000000002-0000000000abcdef.bin");
}

}  // namespace
