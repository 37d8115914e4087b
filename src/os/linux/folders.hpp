// Folders and links of the Linux system, as the search for Wine prefixes reads them: which folder
// a path reaches, and an open folder that looks below it walk from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/paths.hpp"

namespace os {

// The device and inode of the folder at the path: two paths to one folder give the same. Nothing
// when no folder is there.
using FolderIdentity = std::pair<unsigned long long, unsigned long long>;
std::optional<FolderIdentity> folder_identity(const NativePath& path);

// An open folder, closed when the last holder lets go of it.
class OpenFolder {
  public:
    // `listing`: the system's open listing of the folder (a DIR).
    explicit OpenFolder(void* listing) : listing_(listing) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int descriptor() const;

    // The names in it, without "." and "..", in no particular order.
    std::vector<std::string> names() const;

  private:
    void* listing_;
};

// The folder at the path, open; nothing when it cannot be opened.
std::shared_ptr<const OpenFolder> open_folder(const NativePath& path);

// Where the link of that name in the open folder leads, as written; nothing when it is no link.
std::optional<std::string> link_target(const OpenFolder& folder, const std::string& name);

// The existence test of a path below the open folder, following links.
bool exists_below(const OpenFolder& folder, const std::string& relative);

// The user's home folder: $HOME, or the one the system's list of users gives.
std::string home_folder();

}  // namespace os
