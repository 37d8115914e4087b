// The report of a failure that ends a run, as it goes to standard error.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "app/program.hpp"

// "錯誤：<path>: <reason>" (the reason on the next line where the path is long), the reason in
// the system's words or the programs' own, and after it the advice, for the program that runs,
// when there is any. `tool_folders` are the folders of the tool's own files, as the reports name
// them: a file in one is the tool's, any other the game's.
std::string report_of(const std::exception& failure, Program program,
                      const std::vector<std::string>& tool_folders = {});
