#include "install_search.hpp"

#include <algorithm>

#include "host/host.hpp"

const char* const FIND_FOLDER = "\\Quorlan Games";

const std::vector<std::string> subdir = {"\\Program Files (x86)", "\\Program Files"};

namespace {

const std::string DRIVE_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

std::vector<std::string> get_drive_letter() {
    std::vector<std::string> prefixes;
    for (char letter : DRIVE_LETTERS) {
        prefixes.push_back(std::string(1, letter) + ":");
    }
    // The bare prefix names the drive's current folder, so it exists exactly when the drive is
    // assigned and ready. All 26 are tested, in one stage, before any candidate place.
    const std::vector<bool> present = host::probe_paths(prefixes);
    std::vector<std::string> drives;
    for (size_t i = 0; i < prefixes.size(); ++i) {
        if (present[i]) {
            drives.push_back(prefixes[i]);
        }
    }
    return drives;
}

namespace {

// Every candidate place on the drives, in the order of preference: the drives in their order,
// and on each, the root, then each entry of `subdir`.
std::vector<std::string> candidate_places(const std::vector<std::string>& drives) {
    std::vector<std::string> candidates;
    for (const std::string& drive : drives) {
        candidates.push_back(drive + FIND_FOLDER);
        for (const std::string& folder : subdir) {
            candidates.push_back(drive + folder + FIND_FOLDER);
        }
    }
    return candidates;
}

// The first candidate place on the drives of the chosen machine. The places are tested in order
// up to the first that exists; none after it is tested, on its drive or a later one.
std::optional<std::string> find_on_present_drives() {
    const std::vector<std::string> candidates = candidate_places(get_drive_letter());
    const std::vector<bool> found = host::probe_paths(candidates, true);
    const auto first = std::find(found.begin(), found.end(), true);
    if (first == found.end()) {
        return std::nullopt;
    }
    return candidates[static_cast<size_t>(first - found.begin())];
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
