// What this layer's Linux files share: reading a folder's listing, writing all of a text.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <string>
#include <vector>

#include "os/errors.hpp"

namespace os {

// Adds the names in the listing, from where it stands to its end, but "." and "..". Returns the
// system's error that ended the reading early, 0 when it came to the end.
Error read_names(DIR* listing, std::vector<std::string>& names);

// Writes all the bytes to the descriptor, going on after a write that wrote only some of them.
Error write_all(int fd, const char* bytes, std::size_t size);

}  // namespace os
