// Lines as a console 80 columns wide shows them: a path is never broken from what it follows by
// the console's own wrapping in the middle of a word.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line fits when it takes fewer columns than this: one that fills the width leaves the cursor of
// an older Windows console at the start of an empty line.
const std::size_t CONSOLE_COLUMNS = 80;

// `start`, `separator` and `rest` on one line, where that fits the console; else `start`, and
// `rest` from the next line on. A `start` of several lines is measured by its last, a `rest` by its
// first.
std::string on_one_line_if_it_fits(const std::string& start, const std::string& separator,
                                   const std::string& rest);

// `start`, then the paths: one as on_one_line_if_it_fits puts it, several each on a line of its
// own.
std::string with_paths(const std::string& start, const std::vector<std::string>& paths);
