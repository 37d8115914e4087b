#include "app/console_lines.hpp"

#include "formats/console_width.hpp"

std::string on_one_line_if_it_fits(const std::string& start, const std::string& separator,
                                   const std::string& rest) {
    // The line they would share: the last of `start`, and the first of `rest`.
    const std::string shared =
        start.substr(start.rfind('\n') + 1) + separator + rest.substr(0, rest.find('\n'));
    if (formats::columns_of(shared) < CONSOLE_COLUMNS) {
        return start + separator + rest;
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
