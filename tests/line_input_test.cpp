// Splitting typed input into lines, and the UTF-16 / UTF-8 conversions of the console.
#include "host/line_input.hpp"
#include "host/utf16.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> all_lines(std::string input) {
    std::vector<std::string> lines;
    bool ended = false;
    size_t offered = 0;
    std::string pending;
    // Offers the input three bytes at a time, as short reads would.
    while (std::optional<std::string> line = read_next_line(pending, ended, [&](std::string& more) {
               if (offered >= input.size()) {
                   return false;
               }
               more += input.substr(offered, 3);
               offered += 3;
               return true;
           })) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(LineInputTest, SplitsLinesAndDropsOnlyTheirEnds) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"D:\\Games\n", {"D:\\Games"}},
        {"D:\\Games\r\n\r\n", {"D:\\Games", ""}},
        {"no final line end", {"no final line end"}},
        {"a\rb\n\r", {"a\rb", "\r"}},
        {" \"quoted\" \\\n", {" \"quoted\" \\"}},
        {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
        {"\xff\xfe invalid\n遊戲\n", {"\xff\xfe invalid", "遊戲"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(all_lines(c.input), c.lines) << c.input;
    }
}

TEST(LineInputTest, TakesAVeryLongLine) {
    const std::string long_line(1 << 20, 'x');
    EXPECT_EQ(all_lines(long_line + "\nnext"), (std::vector<std::string>{long_line, "next"}));
}

TEST(LineInputTest, ConvertsUtf16WithLoneSurrogatesReplaced) {
    const std::u16string cases[] = {u"C:\\遊戲 🎮", std::u16string(1, char16_t(0xD83C)),
                                    std::u16string(1, char16_t(0xDFAE)) + u"x"};
    const std::string expected[] = {"C:\\遊戲 🎮", "\xEF\xBF\xBD", "\xEF\xBF\xBDx"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(utf16_to_utf8(cases[i].data(), cases[i].size()), expected[i]);
    }
}

TEST(LineInputTest, ConvertsUtf8WithInvalidBytesReplaced) {
    EXPECT_EQ(utf8_to_utf16("C:\\遊戲 🎮"), u"C:\\遊戲 🎮");
    EXPECT_EQ(utf8_to_utf16("a\xff"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogate";
    EXPECT_EQ(utf8_to_utf16("\xE9\x81"), u"\uFFFD\uFFFD") << "cut short";
}

}  // namespace
