#include "discovery/wine_prefix.hpp"
#include "os/files.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace discovery {

namespace {

// Where each drive's link lies, below the prefix.
const std::string DOSDEVICES = "dosdevices";

bool starts_with_drive_prefix(const std::string& path) {
    const char letter = path.empty() ? '\0' : path[0];
    return path.size() >= 2 && path[1] == ':' &&
           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

char drive_letter_of(const std::string& path) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
}

// The name of the drive's link in the dosdevices folder.
std::string link_name(char letter) {
    return std::string(1, letter) + ":";
}

// The text below the drive prefix, as a relative Linux path ("" for the drive itself).
std::string below_drive(const std::string& text) {
    std::string below = text.size() > 2 ? "/" + text.substr(2) : "";
    std::replace(below.begin(), below.end(), '\\', '/');
    return below;
}

}  // namespace

os::NativePath WinePrefix::native_path(const std::string& text) const {
    if (starts_with_drive_prefix(text)) {
        return folder_ + "/" + DOSDEVICES + "/" + link_name(drive_letter_of(text)) +
               below_drive(text);
    }
    // A Linux path, whose backslashes are separators as in the rest of path text.
    std::string native = text;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string WinePrefix::shown_path(const std::string& text) const {
    std::string shown = native_path(text);
    if (starts_with_drive_prefix(text)) {
        if (const std::optional<std::string> drive = drive_of(drive_letter_of(text))) {
            shown = *drive + below_drive(text);
        }
    }
    // A relative link leads through "dosdevices/.."; pieces join with doubled separators.
    return std::filesystem::path(shown).lexically_normal().string();
}

std::optional<std::string> WinePrefix::drive_of(char letter) const {
    if (!drive_links_) {
        return folder_ + "/" + DOSDEVICES + "/" + link_name(letter);
    }
    for (const auto& [linked, target] : *drive_links_) {
        if (linked == letter) {
            return target;
        }
    }
    return std::nullopt;
}

files::ExistenceTest WinePrefix::existence_test(const std::string& text) const {
    // A NUL would end the path early and name a place other than the text.
    if (text.find('\0') != std::string::npos) {
        return {};
    }
    if (!starts_with_drive_prefix(text)) {
        const os::NativePath native = native_path(text);
        return {[native] { return os::exists(native); }, "", native};
    }
    const char letter = drive_letter_of(text);
    const std::optional<std::string> drive = drive_of(letter);
    if (!drive) {
        return {};  // no link for the letter: no drive, and no look needed to know it
    }
    const std::string below = below_drive(text);
    files::ExistenceTest test{nullptr, *drive, *drive + below};
    if (dosdevices_) {
        // From the open dosdevices folder: a walk of a few names, not of the whole prefix's path.
        test.ask = [dosdevices = dosdevices_, relative = link_name(letter) + below] {
            return os::exists_below(*dosdevices, relative);
        };
    } else {
        test.ask = [native = native_path(text)] { return os::exists(native); };
    }
    return test;
}

std::shared_ptr<const WinePrefix> read_wine_prefix(const std::string& folder) {
    const std::string devices = folder + "/" + DOSDEVICES;
    std::shared_ptr<const os::OpenFolder> dosdevices = os::open_folder(devices);
    if (!dosdevices) {
        return std::make_shared<const WinePrefix>(folder, std::nullopt, nullptr);
    }
    DriveLinks links;
    for (const std::string& name : dosdevices->names()) {
        if (name.size() == 2 && name[1] == ':' && name[0] >= 'a' && name[0] <= 'z') {
            if (std::optional<std::string> target = os::link_target(*dosdevices, name)) {
                // A relative link leads from the dosdevices folder, as the kernel reads it.
                links.emplace_back(name[0],
                                   target->front() == '/' ? *target : devices + "/" + *target);
            }
        }
    }
    std::sort(links.begin(), links.end());
    return std::make_shared<const WinePrefix>(folder, std::move(links), std::move(dosdevices));
}

}  // namespace discovery
