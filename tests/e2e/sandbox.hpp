// A machine in a folder for running the real program: Wine-style drives that are links to test
// folders, the program and its replacement on D:, and a working folder elsewhere.
//
// The same cases run against the Linux programs and against the Windows .exe files under Wine; the
// environment says which (OUO_RUNNER=native|wine, OUO_PROGRAM=<install program>,
// OUO_RESTORE_PROGRAM=<restore program>). Under Wine C: is the prefix's own system drive, so the
// cases put games on other drives.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "support.hpp"

class SandboxTest : public TempFolderTest {
  protected:
    void SetUp() override;

    // The folder behind drive `letter` (lower case), assigning the drive when needed.
    fs::path drive(char letter);

    // Assigns the drive to a folder that does not exist, as for a card reader without a card.
    void break_drive(char letter);

    // The folder that Windows path text such as "D:\Tools" names.
    fs::path folder_of(const std::string& path_text);

    // The path as the program names it in a report: under Wine the Windows path text, natively the
    // Linux path of what it names.
    std::string shown(const std::string& path_text);

    // Puts both programs into the folder named by Windows path text, with the replacement.
    void place_program(const std::string& folder_text, const std::string& replacement);

    // Makes a game install below the folder named by Windows path text, with its text file.
    fs::path make_game(const std::string& install_text, const std::string& game_bytes);

    // The game's text file below the install folder named by Windows path text.
    fs::path game_file(const std::string& install_text);

    Outcome run(const std::string& input = "", const std::vector<std::string>& args = {},
                bool as_nobody = false);

    // Runs the program with the launch as the case has set it up, its environment added to that
    // of the case's machine.
    Outcome run(Launch launch);

    // Points the drive letters at the case's folders, and returns the environment of a run.
    std::vector<std::string> link_drives(bool as_nobody);

    // A launch of the install program (or of the restore program) with the input, and nothing
    // else set.
    Launch launch_with(const std::string& input, bool restore = false) const;

    // Runs the restore program.
    Outcome run_restore(const std::string& input = "");

    // The user's own folder of the tool, where the record shared by every tool folder lies.
    fs::path user_folder(bool as_nobody = false) const;

    // The user's copy of an original with these bytes, as the programs name it.
    std::string users_copy_of(const std::string& original) const;

    // The text as the program writes it: with this host's line break.
    std::string lines(const std::string& text) const;

    bool under_wine() const { return runner == "wine"; }

    // Every partial file that a copy left below the case's folder.
    std::set<fs::path> partial_files() const;

    std::string runner;
    fs::path program_file;     // the install program as placed, on its drive
    std::string program_text;  // its Windows path text
    fs::path restore_file;     // the restore program beside it
    std::string restore_text;
    fs::path program_folder;
    fs::path elsewhere;  // the working folder of each run
    std::map<char, fs::path> drives;
};
