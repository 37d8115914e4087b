// The prefixes are found in three steps, each a set of questions asked at once: the launchers' own
// folders (Steam's, with its list of libraries and its compatdata; ~/Games; Bottles'), then the
// libraries that Steam lists, then every folder that may be a prefix.
#include "discovery/wine_prefixes.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "files/failure.hpp"
#include "files/reading.hpp"
#include "formats/bottles_placeholder.hpp"
#include "formats/steam_libraries.hpp"
#include "os/linux/folders.hpp"

namespace discovery {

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
using Identity = os::FolderIdentity;

// The names in a folder, in ascending order; none when it cannot be read.
std::vector<std::string> sorted_names_in(const std::string& folder) {
    std::vector<std::string> names = files::names_in(files::native_place(folder));
    std::sort(names.begin(), names.end());
    return names;
}

// The text of a small plain file; empty when there is none or it cannot be read. (A pipe or a
// device in its place could block the run: only a plain file is read.)
std::string read_small_text(const std::string& file) {
    try {
        return files::read_small_file(files::native_place(file), LARGEST_TEXT).value_or("");
    } catch (const files::Failure&) {
        return "";
    }
}

// What one look found at a folder.
struct Seen {
    std::optional<Identity> identity;  // nothing: no folder there
    std::vector<std::string> names;    // what it holds, when that was asked
    std::string list;                  // a Steam folder's list of libraries
};

// True the first time a folder is reached; false for a second path to it, or no folder.
bool first_time(std::set<Identity>& reached, const std::optional<Identity>& identity) {
    return identity && reached.insert(*identity).second;
}

using Fetch = std::function<Seen()>;

// Asks every question at once; one that has not answered in time found nothing.
std::vector<Seen> ask_at_once(files::QuestionPool& pool, std::vector<Fetch> looks,
                              std::chrono::milliseconds bound) {
    std::vector<Seen> seen;
    for (std::optional<Seen>& found : pool.fetch_all(std::move(looks), bound)) {
        seen.push_back(found ? std::move(*found) : Seen{});
    }
    return seen;
}

Fetch compatdata_of(const std::string& library, bool with_list) {
    return [library, with_list] {
        Seen seen{os::folder_identity(library), sorted_names_in(library + "/steamapps/compatdata"),
                  ""};
        if (with_list && seen.identity) {
            seen.list = read_small_text(library + "/steamapps/libraryfolders.vdf");
        }
        return seen;
    };
}

Fetch names_of(const std::string& folder) {
    return [folder] { return Seen{std::nullopt, sorted_names_in(folder), ""}; };
}

enum class Launcher { Steam, LutrisOrHeroic, Bottles };

// A launcher's own folder, and what a look there found.
struct LauncherFolder {
    Launcher launcher;
    std::string folder;
    Seen seen;
};

std::vector<LauncherFolder> look_at_launchers(const std::string& home, files::QuestionPool& pool,
                                              std::chrono::milliseconds bound) {
    std::vector<LauncherFolder> launchers;
    const auto add = [&](Launcher launcher, const std::vector<const char*>& folders) {
        for (const char* folder : folders) {
            launchers.push_back({launcher, home + "/" + folder, {}});
        }
    };
    add(Launcher::Steam, STEAM_FOLDERS);
    add(Launcher::LutrisOrHeroic, LUTRIS_AND_HEROIC_FOLDERS);
    add(Launcher::Bottles, BOTTLES_FOLDERS);
    std::vector<Fetch> looks;
    for (const LauncherFolder& launcher : launchers) {
        looks.push_back(launcher.launcher == Launcher::Steam ? compatdata_of(launcher.folder, true)
                                                             : names_of(launcher.folder));
    }
    std::vector<Seen> seen = ask_at_once(pool, std::move(looks), bound);
    for (size_t i = 0; i < launchers.size(); ++i) {
        launchers[i].seen = std::move(seen[i]);
    }
    return launchers;
}

// A Steam folder or a library that one lists; nothing seen before the look there.
struct Library {
    std::string folder;
    std::optional<Seen> seen;
};

// Every Steam library, each Steam folder before the libraries it lists, each once.
std::vector<Library> steam_libraries(const std::vector<LauncherFolder>& launchers,
                                     files::QuestionPool& pool, std::chrono::milliseconds bound) {
    std::vector<Library> libraries;
    for (const LauncherFolder& steam : launchers) {
        if (steam.launcher == Launcher::Steam) {
            libraries.push_back({steam.folder, steam.seen});
            for (const std::string& library : formats::read_library_paths(steam.seen.list)) {
                libraries.push_back({library, std::nullopt});
            }
        }
    }
    std::vector<Fetch> looks;
    for (const Library& library : libraries) {
        if (!library.seen) {
            looks.push_back(compatdata_of(library.folder, false));
        }
    }
    std::vector<Seen> seen = ask_at_once(pool, std::move(looks), bound);
    auto next = seen.begin();
    std::vector<Library> each_once;
    std::set<Identity> reached;
    for (Library& library : libraries) {
        if (!library.seen) {
            library.seen = std::move(*next++);
        }
        if (first_time(reached, library.seen->identity)) {
            each_once.push_back(std::move(library));
        }
    }
    return each_once;
}

// A folder that may be a prefix, and what a look there found.
struct Candidate {
    std::string folder;  // the path that reached it
    bool is_bottle = false;
};

// The folders below a Lutris, Heroic or Bottles folder that may be prefixes.
void add_candidates(const LauncherFolder& launcher, std::vector<Candidate>& candidates) {
    for (const std::string& name : launcher.seen.names) {
        const std::string folder = launcher.folder + "/" + name;
        if (launcher.launcher == Launcher::Bottles) {
            candidates.push_back({folder, true});
            continue;
        }
        for (const char* below : PREFIX_SUBFOLDERS) {
            candidates.push_back({folder + below});
        }
    }
}

struct Found {
    std::optional<Identity> identity;
    bool is_prefix = false;
    std::shared_ptr<const WinePrefix> prefix;  // where it is: a bottle's placeholder may say
};

Found read_candidate(const Candidate& candidate) {
    std::string folder = candidate.folder;
    if (candidate.is_bottle) {
        const std::string placeholder = read_small_text(folder + "/placeholder.yml");
        if (std::optional<std::string> path = formats::read_placeholder_path(placeholder)) {
            folder = *path;
        }
    }
    Found found{os::folder_identity(folder), false, nullptr};
    found.prefix = found.identity
                       ? read_wine_prefix(folder)
                       : std::make_shared<const WinePrefix>(folder, std::nullopt, nullptr);
    // An open dosdevices folder is one; else it is looked for.
    found.is_prefix =
        found.identity && (found.prefix->is_open() || os::folder_identity(folder + "/dosdevices"));
    return found;
}

}  // namespace

std::vector<std::shared_ptr<const WinePrefix>> find_wine_prefixes(const std::string& home,
                                                                  files::QuestionPool& pool,
                                                                  std::chrono::milliseconds bound) {
    const std::vector<LauncherFolder> launchers = look_at_launchers(home, pool, bound);
    const std::string default_prefix = home + "/.wine";
    std::vector<Candidate> candidates = {{default_prefix}};
    for (const Library& library : steam_libraries(launchers, pool, bound)) {
        for (const std::string& name : library.seen->names) {
            candidates.push_back({library.folder + "/steamapps/compatdata/" + name + "/pfx"});
        }
    }
    for (const LauncherFolder& launcher : launchers) {
        if (launcher.launcher != Launcher::Steam) {
            add_candidates(launcher, candidates);
        }
    }

    std::vector<std::function<Found()>> reads;
    for (const Candidate& candidate : candidates) {
        reads.push_back([candidate] { return read_candidate(candidate); });
    }
    const std::vector<std::optional<Found>> found = pool.fetch_all(std::move(reads), bound);
    // ~/.wine comes first as it is spelt, whatever is there.
    std::vector<std::shared_ptr<const WinePrefix>> prefixes = {
        found.front() ? found.front()->prefix
                      : std::make_shared<const WinePrefix>(default_prefix, std::nullopt, nullptr)};
    std::set<Identity> reached;
    for (const std::optional<Found>& prefix : found) {
        if (prefix && first_time(reached, prefix->identity) && prefix->is_prefix &&
            prefix->prefix->folder() != default_prefix) {
            prefixes.push_back(prefix->prefix);
        }
    }
    return prefixes;
}

}  // namespace discovery
