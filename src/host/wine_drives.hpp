// Wine's drive letters, as the Linux host reads them: drive X: of a Wine prefix is the link
// <prefix>/dosdevices/x:, so that a game installed under Wine is found exactly as the Windows
// program running in that prefix would find it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.hpp"

namespace host::wine {

// The Wine prefix in `folder`, with its dosdevices folder open and its drive links read, each
// lower-case letter with the folder its link leads to (a relative link is read from the dosdevices
// folder, as the kernel reads it); neither when the folder cannot be read. Looks only at the
// links, never at where they lead; waits as long as the prefix's own folder takes, so it is asked
// within a bound.
WinePrefix look_at_prefix(const std::string& folder);

}  // namespace host::wine
