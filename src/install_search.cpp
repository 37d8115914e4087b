#include "install_search.hpp"

#include "host/host.hpp"

const char* const FIND_FOLDER = "\\Quorlan Games";

const std::vector<std::string> subdir = {"\\Program Files (x86)", "\\Program Files"};

namespace {

const std::string DRIVE_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

std::vector<std::string> get_drive_letter() {
    std::vector<std::string> drives;
    for (char letter : DRIVE_LETTERS) {
        // The bare prefix names the drive's current folder, so it exists exactly when the drive
        // is assigned and ready.
        const std::string prefix = std::string(1, letter) + ":";
        if (host::path_exists(prefix)) {
            drives.push_back(prefix);
        }
    }
    return drives;
}

namespace {

// The first candidate place on the drives of the chosen machine.
std::optional<std::string> find_on_present_drives() {
    for (const std::string& drive : get_drive_letter()) {
        std::vector<std::string> candidates = {drive + FIND_FOLDER};
        for (const std::string& folder : subdir) {
            candidates.push_back(drive + folder + FIND_FOLDER);
        }
        for (const std::string& candidate : candidates) {
            if (host::path_exists(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> get_quorlan_path() {
    const size_t machines = host::count_machines();
    for (size_t machine = 0; machine < machines; ++machine) {
        host::choose_machine(machine);
        if (std::optional<std::string> found = find_on_present_drives()) {
            return found;  // the machine that holds the game stays chosen for the swap
        }
    }
    host::choose_machine(0);
    return std::nullopt;
}
