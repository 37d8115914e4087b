#include "host/wine_prefixes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "host/steam_libraries.hpp"

namespace fs = std::filesystem;

namespace {

const std::vector<const char*> STEAM_FOLDERS = {
    ".steam/steam",
    ".steam/root",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/data/Steam",  // Flatpak
    "snap/steam/common/.local/share/Steam",         // Snap
};

const std::vector<const char*> LUTRIS_AND_HEROIC_FOLDERS = {
    "Games",
    "Games/Heroic/Prefixes",
    "Games/Heroic/Prefixes/default",
};

const std::vector<const char*> BOTTLES_FOLDERS = {
    ".local/share/bottles/bottles",
    ".var/app/com.usebottles.bottles/data/bottles/bottles",  // Flatpak
};

// The folders in the order they are searched, each once, as the path that first reached it: links
// are followed, and a folder that cannot be reached (missing, a broken link, a loop of links) is
// left out. Folders are told apart by their device and inode, which costs one look each.
class OrderedFolders {
  public:
    void add(const fs::path& folder) {
        struct stat status {};
        if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            seen_.insert({status.st_dev, status.st_ino}).second) {
            folders_.push_back(folder);
        }
    }
    const std::vector<fs::path>& folders() const { return folders_; }

  private:
    std::set<std::pair<dev_t, ino_t>> seen_;
    std::vector<fs::path> folders_;
};

// The entries of a folder, in ascending order of their names; none when it cannot be read.
std::vector<fs::path> entries_of(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        entries.push_back(entry->path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return entries;
}

// The text of a plain file; empty when there is none or it cannot be read. (A pipe or a device
// in its place could block the run.)
std::string read_small_file(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return "";
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Answers = std::function<bool(const std::string& folder)>;

// The Steam folders and the libraries that they list, each Steam folder before its libraries.
std::vector<fs::path> steam_libraries(const fs::path& home, const Answers& answers) {
    OrderedFolders libraries;
    for (const char* folder : STEAM_FOLDERS) {
        const fs::path steam = home / folder;
        if (!answers(steam.string())) {
            continue;
        }
        libraries.add(steam);
        const std::string list = read_small_file(steam / "steamapps" / "libraryfolders.vdf");
        for (const std::string& library : read_library_paths(list)) {
            if (answers(library)) {
                libraries.add(library);
            }
        }
    }
    return libraries.folders();
}

void add_entries(OrderedFolders& candidates, const fs::path& home,
                 const std::vector<const char*>& folders) {
    for (const char* folder : folders) {
        for (const fs::path& entry : entries_of(home / folder)) {
            candidates.add(entry);
        }
    }
}

}  // namespace

std::vector<std::string> find_wine_prefixes(const std::string& home, const Answers& answers) {
    const fs::path base(home);
    const fs::path default_prefix = base / ".wine";
    OrderedFolders candidates;
    candidates.add(default_prefix);

    for (const fs::path& library : steam_libraries(base, answers)) {
        for (const fs::path& game : entries_of(library / "steamapps" / "compatdata")) {
            candidates.add(game / "pfx");
        }
    }
    add_entries(candidates, base, LUTRIS_AND_HEROIC_FOLDERS);
    add_entries(candidates, base, BOTTLES_FOLDERS);

    std::vector<std::string> prefixes = {default_prefix.string()};
    for (const fs::path& folder : candidates.folders()) {
        std::error_code error;
        if (folder != default_prefix && fs::is_directory(folder / "dosdevices", error)) {
            prefixes.push_back(folder.string());
        }
    }
    return prefixes;
}
