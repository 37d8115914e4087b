// A Wine prefix, as the machine that a Windows program in it sees: drive X: is the link
// <prefix>/dosdevices/x:, so that a game installed under Wine is found exactly as the Windows
// program running in that prefix would find it.
//
// In path text on a prefix a leading "X:" is drive X: and every backslash is a separator; any
// other text is a Linux path.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/place.hpp"
#include "os/linux/folders.hpp"
#include "os/paths.hpp"

namespace discovery {

// Drive letters (lower case), each with the folder its link leads to.
using DriveLinks = std::vector<std::pair<char, std::string>>;

class WinePrefix : public files::Machine {
  public:
    // The prefix in `folder`. `drive_links`: its links as they were when it was read, so that
    // looking for drives costs nothing for the letters that have none; nothing when they could not
    // be read, and then every letter is looked at. `dosdevices`: its open dosdevices folder, which
    // tests of places on its drives walk from; none when it could not be opened.
    WinePrefix(std::string folder, std::optional<DriveLinks> drive_links,
               std::shared_ptr<const os::OpenFolder> dosdevices)
        : folder_(std::move(folder)),
          drive_links_(std::move(drive_links)),
          dosdevices_(std::move(dosdevices)) {}

    const std::string& folder() const { return folder_; }
    bool is_open() const { return dosdevices_ != nullptr; }

    os::NativePath native_path(const std::string& text) const override;
    files::ExistenceTest existence_test(const std::string& text) const override;
    // Through the folder that the drive's link leads to, where it is known
    // (~/.wine/drive_c/Quorlan Games/...), as a player finds it in a file manager.
    std::string shown_path(const std::string& text) const override;

  private:
    // The drive that a test of the letter waits for: the folder its link leads to, when the links
    // are known; else the link itself. Nothing when the prefix has no such drive.
    std::optional<std::string> drive_of(char letter) const;

    std::string folder_;
    std::optional<DriveLinks> drive_links_;
    std::shared_ptr<const os::OpenFolder> dosdevices_;
};

// The prefix in `folder`, with its dosdevices folder open and its drive links read (a relative
// link is read from the dosdevices folder, as the kernel reads it); neither when the folder cannot
// be read. Reads only the links, never where they lead; waits as long as the prefix's own folder
// takes, so it is asked within a bound.
std::shared_ptr<const WinePrefix> read_wine_prefix(const std::string& folder);

}  // namespace discovery
