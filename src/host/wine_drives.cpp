// In path text a leading "X:" is drive X: of the place's Wine prefix and every backslash is a
// separator; any other text is a Linux path, taken as it is.
#include "host/wine_drives.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "host/machine.hpp"

namespace host {

namespace {

bool starts_with_drive_prefix(const std::string& path) {
    const char letter = path.empty() ? '\0' : path[0];
    return path.size() >= 2 && path[1] == ':' &&
           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

char drive_letter_of(const std::string& path) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
}

std::string link_of(const std::string& prefix, char letter) {
    return prefix + "/dosdevices/" + letter + ":";
}

// Where the link leads, read as the kernel reads it: a relative target from the link's folder.
std::optional<std::string> link_target(const std::string& folder, const std::string& link) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t length =
            readlink((folder + "/" + link).c_str(), target.data(), target.size());
        if (length <= 0) {
            return std::nullopt;
        }
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    return target.front() == '/' ? target : folder + "/" + target;
}

// The drive the look at `letter` waits for: the folder its link leads to, when the machine's
// links are known; else the link itself. Nothing when the machine has no such drive.
std::optional<std::string> drive_of(const Machine& machine, char letter) {
    if (!machine.drive_links) {
        return link_of(machine.prefix, letter);
    }
    for (const auto& [linked, target] : *machine.drive_links) {
        if (linked == letter) {
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace wine {

std::optional<DriveLinks> read_drive_links(const std::string& prefix) {
    const std::string folder = prefix + "/dosdevices";
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return std::nullopt;
    }
    DriveLinks links;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == 2 && name[1] == ':' && name[0] >= 'a' && name[0] <= 'z') {
            if (std::optional<std::string> target = link_target(folder, name)) {
                links.emplace_back(name[0], *target);
            }
        }
    }
    closedir(listing);
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace wine

namespace machine {

NativePath native_path(const Place& place) {
    // Backslashes of the path text are separators; the prefix is a Linux name, kept as it is.
    const std::string& text = place.path;
    std::string below = text;
    std::string drive;
    if (starts_with_drive_prefix(text)) {
        drive = link_of(place.machine.prefix, drive_letter_of(text));
        below = text.size() > 2 ? "/" + text.substr(2) : "";
    }
    std::replace(below.begin(), below.end(), '\\', '/');
    return drive + below;
}

ExistenceLook existence_look(const Place& place) {
    // A NUL would end the path early and name a place other than the text.
    if (place.path.find('\0') != std::string::npos) {
        return {};
    }
    ExistenceLook look;
    if (starts_with_drive_prefix(place.path)) {
        const std::optional<std::string> drive =
            drive_of(place.machine, drive_letter_of(place.path));
        if (!drive) {
            return {};  // no link for the letter: no drive, and no look needed to know it
        }
        look.drive = *drive;
        look.same_as_drive = place.path.size() == 2;
    }
    look.ask = [native = native_path(place)] {
        struct stat info {};
        return stat(native.c_str(), &info) == 0;
    };
    return look;
}

}  // namespace machine

}  // namespace host
