// Finding the publisher folder "Quorlan Games" on the present drives, without asking the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The publisher folder's name, with its leading backslash.
extern const char* const FIND_FOLDER;

// The program-files folders probed on each drive after its root, in this order.
extern const std::vector<std::string> subdir;

// The drive prefixes ("C:", no separator) of the letters A to Z that pass the path-exists test,
// in letter order.
std::vector<std::string> get_drive_letter();

// The first candidate place where something named "Quorlan Games" exists: on each present drive,
// in letter order, the root, then each entry of `subdir`. The host's machines are searched one
// after another, and the first that has a candidate stays chosen; when none has, the first is
// chosen again. Nothing when no candidate exists.
std::optional<std::string> get_quorlan_path();
