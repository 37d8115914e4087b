// How many columns a line of text takes in a console: Chinese characters take two, as a
// Traditional Chinese Windows console and a Linux terminal show them. Free of any machine.
#pragma once

#include <cstddef>
#include <string>

namespace formats {

// The columns a console gives the UTF-8 text: two for a wide character (CJK ideographs and
// punctuation, full-width forms, Hangul, emoji), one for any other. Bytes that are no UTF-8 take
// one each.
std::size_t columns_of(const std::string& text);

}  // namespace formats
