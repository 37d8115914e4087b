// Wine prefixes shared by all cases of one test process: one for root, one for an ordinary user
// (Wine refuses a prefix that belongs to someone else). Each is made on first use and removed,
// with its wineserver, when the process ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wine {

// The command that starts a Windows program under Wine, its words before the program's path.
const std::vector<std::string>& command();

std::filesystem::path prefix_for(bool as_nobody);

// The variables a Wine run needs on top of this process's environment.
std::vector<std::string> environment(bool as_nobody);

// The folder where Windows programs in the prefix keep the user's data (%LOCALAPPDATA%), which
// Wine takes from the prefix whatever the environment says.
std::filesystem::path user_data_folder(bool as_nobody);

// Removes what the programs kept there, in the prefixes made so far.
void forget_user_data();

}  // namespace wine
