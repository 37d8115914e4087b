// The console: standard output, standard error and standard input.
#pragma once

#include <string>

#include "os/errors.hpp"

namespace os {

enum class Stream { Output, Error };

// Writes UTF-8 text, with "\n" line breaks, as the stream takes it: a console gets characters, a
// pipe or a file UTF-8 bytes (with Windows line breaks on Windows).
Error write_text(Stream stream, const std::string& text);

// Appends what the next read of standard input brings; `ended` is set at the end of input.
Error read_input(std::string& pending, bool& ended);

// A typed line that is no valid UTF-8, read as the text the system most likely meant (Windows:
// the console's code page, or the system's without a console).
std::string decode_typed_line(const std::string& line);

}  // namespace os
