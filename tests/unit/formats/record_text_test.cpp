// The record's text: what the program writes, it reads back; what it cannot read, it passes over.
#include "formats/record_text.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace formats {

void PrintTo(const Fingerprint& fingerprint, std::ostream* out) {
    *out << fingerprint.size << " " << std::hex << fingerprint.head << " " << fingerprint.hash
         << std::dec;
}

}  // namespace formats

namespace {

using formats::Fingerprint;

TEST(RecordTextTest, ReadsBackWhatItWritesAndPassesOverTheRest) {
    const std::vector<Fingerprint> installed = {
        {0, 0xEF46DB3751D8E999ULL, 0xEF46DB3751D8E999ULL},
        {3, 0x2, 0x1},
        {18446744073709551615ULL, 0, 0xFFFFFFFFFFFFFFFFULL}};
    EXPECT_EQ(formats::parse_record(formats::record_text(installed)), installed);

    // As players leave the record: in Notepad's encodings and line ends, edited, cut short.
    const std::string line = "3 0000000000000002 0000000000000001";
    const std::string header = "# header";
    const struct {
        const char* name;
        std::string text;
        std::vector<Fingerprint> read;
    } cases[] = {
        {"Windows line breaks", header + "\r\n" + line + "\r\n", {{3, 2, 1}}},
        {"line breaks of old Macs", header + "\r" + line + "\r", {{3, 2, 1}}},
        {"no final line break", line, {{3, 2, 1}}},
        {"a UTF-8 byte-order mark before the header",
         "\xEF\xBB\xBF" + header + "\n" + line,
         {{3, 2, 1}}},
        {"the header deleted, its byte-order mark left", "\xEF\xBB\xBF" + line + "\n", {{3, 2, 1}}},
        {"UTF-16, little endian, as Notepad saves Unicode",
         utf16_with_mark(header + "\r\n" + line + "\r\n", true),
         {{3, 2, 1}}},
        {"UTF-16, big endian",
         utf16_with_mark(header + "\r\n" + line + "\r\n", false),
         {{3, 2, 1}}},
        {"a blank after the line, tabs between its fields",
         "3\t0000000000000002 \t 0000000000000001 \n",
         {{3, 2, 1}}},
        {"blanks before the line", "  3 0000000000000002 0000000000000001\n", {{3, 2, 1}}},
        {"digits of either case", "3 00000000000000cD 00000000000000Ab\n", {{3, 0xCD, 0xAB}}},
        {"blank and extra lines", "\n\n" + line + "\nnotes of the player\n\n", {{3, 2, 1}}},
        {"lines that do not read",
         "3 1 1\n3 0000000000000001\n-3 0000000000000002 0000000000000001\n"
         "3 0000000000000002 000000000000000g\n"
         "18446744073709551616 0000000000000002 0000000000000001\n"
         "3 0000000000000002 0000000000000001 4\n4 0000000000000003 0000000000000002\n",
         {{4, 3, 2}}},
        {"cut short in a hash", line + "\n4 0000000000000003 00000000000", {{3, 2, 1}}},
        {"emptied", "", {}},
        {"filled with NULs", std::string(200, '\0'), {}},
        {"bytes that are no text",
         std::string("\0\xff 3 0000000000000002 0000000000000001\n", 40),
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::parse_record(c.text), c.read) << c.name;
    }
}

}  // namespace
