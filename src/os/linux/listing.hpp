// Reading the names of a folder listing on Linux, for the files and the folders of this layer.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

#include "os/primitives.hpp"

namespace os {

// Adds the names in the listing, from where it stands to its end, but "." and "..". Returns the
// system's error that ended the reading early, 0 when it came to the end.
Error read_names(DIR* listing, std::vector<std::string>& names);

}  // namespace os
