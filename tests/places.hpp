// Places for the unit tests: Linux paths, or Windows paths on Windows, which name the same place
// on any machine.
#pragma once

#include <string>

#include "host/host.hpp"
#include "support.hpp"

inline host::Place place_of(const fs::path& path) {
    return {host::Machine{}, text_of(path)};
}

// Path text as it is (UTF-8), not through a path of the C library's own code page.
inline host::Place place_of(const std::string& text) {
    return {host::Machine{}, text};
}

inline host::Place place_of(const char* text) {
    return place_of(std::string(text));
}
