// The prefixes are found in three steps, each a set of looks asked at once: the launchers' own
// folders (Steam's, with its list of libraries and its compatdata; ~/Games; Bottles'), then the
// libraries that Steam lists, then every folder that may be a prefix.
#include "host/wine_prefixes.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "host/bottles_placeholder.hpp"
#include "host/bounded_look.hpp"
#include "host/steam_libraries.hpp"
#include "host/wine_drives.hpp"

namespace host::wine {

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

// Below each of their folders, where Heroic with Proton and Lutris' installers keep the prefix.
const std::vector<const char*> PREFIX_SUBFOLDERS = {"", "/pfx", "/prefix"};

const std::vector<const char*> BOTTLES_FOLDERS = {
    ".local/share/bottles/bottles",
    ".var/app/com.usebottles.bottles/data/bottles/bottles",  // Flatpak
};

// Larger files are no list of libraries or placeholder that a launcher wrote.
const size_t LARGEST_TEXT = 1 << 20;

// A folder's device and inode: two paths to one folder give the same.
using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> folder_identity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return Identity{status.st_dev, status.st_ino};
}

// The names in a folder, in ascending order; none when it cannot be read.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The text of a small plain file; empty when there is none or it cannot be read. (A pipe or a
// device in its place could block the run.)
std::string read_small_text(const std::string& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<size_t>(status.st_size) > LARGEST_TEXT) {
        return "";
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one look found at a folder.
struct Seen {
    std::optional<Identity> identity;  // nothing: no folder there
    std::vector<std::string> names;    // what it holds, when that was asked
    std::string list;                  // a Steam folder's list of libraries
};

// The folders in the order they are searched, each once, as the path that first reached it.
class OrderedFolders {
  public:
    bool add(const std::string& folder, const std::optional<Identity>& identity) {
        if (!identity || !seen_.insert(*identity).second) {
            return false;
        }
        folders_.push_back(folder);
        return true;
    }
    const std::vector<std::string>& folders() const { return folders_; }

  private:
    std::set<Identity> seen_;
    std::vector<std::string> folders_;
};

using Fetch = std::function<Seen()>;

// Asks every look at once; a look that has not answered in time found nothing.
std::vector<Seen> look_at_once(std::vector<Fetch> looks, std::chrono::milliseconds bound) {
    std::vector<Seen> seen;
    for (std::optional<Seen>& found : fetch_all(std::move(looks), bound)) {
        seen.push_back(found ? std::move(*found) : Seen{});
    }
    return seen;
}

Fetch compatdata_of(const std::string& library, bool with_list) {
    return [library, with_list] {
        Seen seen{folder_identity(library), names_in(library + "/steamapps/compatdata"), ""};
        if (with_list && seen.identity) {
            seen.list = read_small_text(library + "/steamapps/libraryfolders.vdf");
        }
        return seen;
    };
}

Fetch names_of(const std::string& folder) {
    return [folder] { return Seen{std::nullopt, names_in(folder), ""}; };
}

// Every Steam library, each Steam folder before the libraries it lists, each once.
std::vector<std::pair<std::string, Seen>> steam_libraries(const std::vector<std::string>& steams,
                                                          std::vector<Seen> steams_seen,
                                                          std::chrono::milliseconds bound) {
    std::vector<std::string> listed;
    std::vector<Fetch> looks;
    std::vector<size_t> listed_by;  // the Steam folder whose list names each library
    for (size_t i = 0; i < steams.size(); ++i) {
        for (const std::string& library : read_library_paths(steams_seen[i].list)) {
            listed.push_back(library);
            listed_by.push_back(i);
            looks.push_back(compatdata_of(library, false));
        }
    }
    std::vector<Seen> listed_seen = look_at_once(std::move(looks), bound);
    std::vector<std::pair<std::string, Seen>> libraries;
    OrderedFolders order;
    size_t next = 0;
    for (size_t i = 0; i < steams.size(); ++i) {
        if (order.add(steams[i], steams_seen[i].identity)) {
            libraries.emplace_back(steams[i], std::move(steams_seen[i]));
        }
        for (; next < listed.size() && listed_by[next] == i; ++next) {
            if (order.add(listed[next], listed_seen[next].identity)) {
                libraries.emplace_back(listed[next], std::move(listed_seen[next]));
            }
        }
    }
    return libraries;
}

// A folder that may be a prefix, and what a look there found.
struct Candidate {
    std::string folder;  // the path that reached it
    bool is_bottle = false;
};

struct Found {
    std::optional<Identity> identity;
    bool is_prefix = false;
    std::shared_ptr<const WinePrefix> prefix;  // where it is: a bottle's placeholder may say
};

Found look_for_prefix(const Candidate& candidate) {
    std::string folder = candidate.folder;
    if (candidate.is_bottle) {
        const std::string placeholder = read_small_text(folder + "/placeholder.yml");
        if (std::optional<std::string> path = read_placeholder_path(placeholder)) {
            folder = *path;
        }
    }
    Found found{folder_identity(folder), false, nullptr};
    found.prefix = std::make_shared<const WinePrefix>(
        found.identity ? look_at_prefix(folder) : WinePrefix{folder, std::nullopt, nullptr});
    // An open dosdevices folder is one; else it is looked for.
    found.is_prefix =
        found.identity && (found.prefix->dosdevices || folder_identity(folder + "/dosdevices"));
    return found;
}

}  // namespace

std::vector<Machine> find_wine_prefixes(const std::string& home, std::chrono::milliseconds bound) {
    const std::string base = home + "/";
    std::vector<std::string> steams;
    std::vector<Fetch> looks;
    for (const char* folder : STEAM_FOLDERS) {
        steams.push_back(base + folder);
        looks.push_back(compatdata_of(steams.back(), true));
    }
    std::vector<std::string> games;
    for (const char* folder : LUTRIS_AND_HEROIC_FOLDERS) {
        games.push_back(base + folder);
        looks.push_back(names_of(games.back()));
    }
    std::vector<std::string> bottles;
    for (const char* folder : BOTTLES_FOLDERS) {
        bottles.push_back(base + folder);
        looks.push_back(names_of(bottles.back()));
    }
    std::vector<Seen> seen = look_at_once(std::move(looks), bound);
    const auto games_seen = seen.begin() + static_cast<std::ptrdiff_t>(steams.size());
    const auto bottles_seen = games_seen + static_cast<std::ptrdiff_t>(games.size());

    const std::string default_prefix = base + ".wine";
    std::vector<Candidate> candidates = {{default_prefix}};
    for (const auto& [library, library_seen] :
         steam_libraries(steams, {seen.begin(), games_seen}, bound)) {
        for (const std::string& name : library_seen.names) {
            candidates.push_back({library + "/steamapps/compatdata/" + name + "/pfx"});
        }
    }
    for (size_t i = 0; i < games.size(); ++i) {
        for (const std::string& name : games_seen[i].names) {
            for (const char* below : PREFIX_SUBFOLDERS) {
                candidates.push_back({games[i] + "/" + name + below});
            }
        }
    }
    for (size_t i = 0; i < bottles.size(); ++i) {
        for (const std::string& name : bottles_seen[i].names) {
            candidates.push_back({bottles[i] + "/" + name, true});
        }
    }

    std::vector<std::function<Found()>> prefix_looks;
    for (const Candidate& candidate : candidates) {
        prefix_looks.push_back([candidate] { return look_for_prefix(candidate); });
    }
    const std::vector<std::optional<Found>> found = fetch_all(std::move(prefix_looks), bound);
    // ~/.wine comes first as it is spelt, whatever is there.
    std::vector<Machine> prefixes = {{found.front() ? found.front()->prefix
                                                    : std::make_shared<const WinePrefix>(WinePrefix{
                                                          default_prefix, std::nullopt, nullptr})}};
    OrderedFolders order;
    for (const std::optional<Found>& prefix : found) {
        if (prefix && order.add(prefix->prefix->folder, prefix->identity) && prefix->is_prefix &&
            prefix->prefix->folder != default_prefix) {
            prefixes.push_back({prefix->prefix});
        }
    }
    return prefixes;
}

}  // namespace host::wine
