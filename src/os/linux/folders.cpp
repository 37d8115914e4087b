// Folders and links on Linux, for finding Wine prefixes and their drives.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/linux/descriptors.hpp"
#include "os/linux/folders.hpp"
#include "os/process.hpp"

namespace os {

std::optional<FolderIdentity> folder_identity(const NativePath& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return FolderIdentity{status.st_dev, status.st_ino};
}

OpenFolder::~OpenFolder() {
    closedir(static_cast<DIR*>(listing_));
}

int OpenFolder::descriptor() const {
    return dirfd(static_cast<DIR*>(listing_));
}

Error read_names(DIR* listing, std::vector<std::string>& names) {
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return static_cast<Error>(errno);
}

std::vector<std::string> OpenFolder::names() const {
    DIR* listing = static_cast<DIR*>(listing_);
    rewinddir(listing);
    std::vector<std::string> names;
    read_names(listing, names);  // the names read before a failure are the answer, as ever
    return names;
}

std::shared_ptr<const OpenFolder> open_folder(const NativePath& path) {
    DIR* listing = opendir(path.c_str());
    return listing == nullptr ? nullptr : std::make_shared<const OpenFolder>(listing);
}

std::optional<std::string> link_target(const OpenFolder& folder, const std::string& name) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t length =
            readlinkat(folder.descriptor(), name.c_str(), target.data(), target.size());
        if (length <= 0) {
            return std::nullopt;
        }
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

bool exists_below(const OpenFolder& folder, const std::string& relative) {
    struct stat status {};
    return fstatat(folder.descriptor(), relative.c_str(), &status, 0) == 0;
}

std::string home_folder() {
    const std::optional<std::string> home = environment_variable("HOME");
    if (home) {
        return *home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_dir : "";
}

}  // namespace os
