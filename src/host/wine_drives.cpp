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

// Where the link in the open folder leads, read as the kernel reads it: a relative target from
// the link's folder.
std::optional<std::string> link_target(int opened, const std::string& folder,
                                       const std::string& link) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t length = readlinkat(opened, link.c_str(), target.data(), target.size());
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
    if (!machine.wine) {
        return std::nullopt;
    }
    if (!machine.wine->drive_links) {
        return link_of(machine.wine->folder, letter);
    }
    for (const auto& [linked, target] : *machine.wine->drive_links) {
        if (linked == letter) {
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace wine {

WinePrefix look_at_prefix(const std::string& folder) {
    WinePrefix prefix{folder, std::nullopt, nullptr};
    const std::string devices = folder + "/dosdevices";
    DIR* listing = opendir(devices.c_str());
    if (listing == nullptr) {
        return prefix;
    }
    // The listing stays open with the prefix: its descriptor is the folder that looks walk from.
    prefix.dosdevices =
        std::shared_ptr<const int>(new int(dirfd(listing)), [listing](const int* fd) {
            closedir(listing);
            delete fd;
        });
    DriveLinks links;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == 2 && name[1] == ':' && name[0] >= 'a' && name[0] <= 'z') {
            if (std::optional<std::string> target = link_target(dirfd(listing), devices, name)) {
                links.emplace_back(name[0], *target);
            }
        }
    }
    std::sort(links.begin(), links.end());
    prefix.drive_links = std::move(links);
    return prefix;
}

}  // namespace wine

namespace machine {

NativePath native_path(const Place& place) {
    // Backslashes of the path text are separators; the prefix is a Linux name, kept as it is.
    const std::string& text = place.path;
    std::string below = text;
    std::string drive;
    if (starts_with_drive_prefix(text) && place.machine.wine) {
        drive = link_of(place.machine.wine->folder, drive_letter_of(text));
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
    }
    const std::string native = native_path(place);
    look.place = look.drive.empty() ? native : look.drive + native.substr(native.find(':') + 1);
    const std::shared_ptr<const int> dosdevices =
        place.machine.wine ? place.machine.wine->dosdevices : nullptr;
    if (!look.drive.empty() && dosdevices) {
        // From the open dosdevices folder: a walk of a few names, not of the whole prefix's path.
        look.ask = [dosdevices, below = native.substr(native.rfind("/dosdevices/") + 12)] {
            struct stat info {};
            return fstatat(*dosdevices, below.c_str(), &info, 0) == 0;
        };
        return look;
    }
    look.ask = [native] {
        struct stat info {};
        return stat(native.c_str(), &info) == 0;
    };
    return look;
}

}  // namespace machine

}  // namespace host
