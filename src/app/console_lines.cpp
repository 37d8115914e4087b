#include "app/console_lines.hpp"

#include "formats/console_width.hpp"

std::string on_one_line_if_it_fits(const std::string& start, const std::string& separator,
                                   const std::string& rest) {
    const std::string one_line = start + separator + rest;
    if (formats::columns_of(one_line.substr(0, one_line.find('\n'))) < CONSOLE_COLUMNS) {
        return one_line;
    }
    return start + "\n" + rest;
}

std::string with_paths(const std::string& start, const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        return on_one_line_if_it_fits(start, "", paths.front());
    }
    std::string listed = start;
    for (const std::string& path : paths) {
        listed += "\n" + path;
    }
    return listed;
}
