// A bottle that Bottles stores outside its bottles folder leaves a folder of its name there with a
// placeholder.yml, whose "Path" says where the bottle is. Bottles writes it with PyYAML: a plain,
// single-quoted or double-quoted scalar (with \u escapes for what is no ASCII), folded onto more
// lines when it is long. No library of the machine reads YAML, so the host reads this one value.
#pragma once

#include <optional>
#include <string>

// The "Path" value of the placeholder's text, when it has one that is absolute (any other would be
// read from whatever the working folder is). Malformed text gives nothing.
std::optional<std::string> read_placeholder_path(const std::string& text);
