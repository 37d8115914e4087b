// What the core has to tell the player on the way, and what it refuses to do. The programs
// (app/) say it in their own words.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "files/reading.hpp"

// Something the player should know, which does not stop the run.
struct Notice {
    enum Kind {
        ReplacementMissing,   // no replacement beside the program
        GameFileMissing,      // no file of the game below the install folder
        BackupKept,           // the old backup of another English, kept under a new name: `path`
        BackupInUsersFolder,  // the old backup of another English, kept in the user's copy: `path`
        DamagedBackupKept,    // the old backup held no English the tool knows; kept as `path`
    };
    Kind kind;
    std::string path;  // the place it is about
};

using Tell = std::function<void(const Notice&)>;

// What the core will not do, and why; nothing has been written.
class Refused : public std::exception {
  public:
    enum Why {
        ReplacementMissing,   // there is nothing to install
        NoBackup,             // there is nothing to put back
        BackupIsTranslation,  // the backup is a translation the tool installed, not the original
        GameNotOurs,          // the game's file is neither the backup nor a known translation
        NothingToUndo,        // no backup, and the game's file is no translation the tool knows
        Damaged,              // every copy of the original holds other bytes than it should
        TwoGames,             // the index knows two games' English below the translation
    };

    // `paths`: the older backups kept beside the program, which may hold the original; for
    // Damaged, the damaged copies; for TwoGames, the copies of either English. `near_misses`: for
    // ReplacementMissing, what lies beside the program instead, by a name near the replacement's.
    Refused(std::string path, Why why, std::vector<std::string> paths = {},
            std::vector<files::NearName> near_misses = {})
        : path_(std::move(path)),
          why_(why),
          paths_(std::move(paths)),
          near_misses_(std::move(near_misses)),
          summary_(path_ + ": refused, " + std::to_string(static_cast<int>(why))) {}

    const std::string& path() const { return path_; }
    Why why() const { return why_; }
    const std::vector<std::string>& paths() const { return paths_; }
    const std::vector<files::NearName>& near_misses() const { return near_misses_; }

    // The path and why, for a developer; a player reads the programs' own words.
    const char* what() const noexcept override { return summary_.c_str(); }

  private:
    std::string path_;
    Why why_;
    std::vector<std::string> paths_;
    std::vector<files::NearName> near_misses_;
    std::string summary_;
};
