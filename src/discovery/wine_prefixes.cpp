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

// Every Steam library, each Steam folder before the libraries it lists, each once.
std::vector<std::pair<std::string, Seen>> steam_libraries(const std::vector<std::string>& steams,
                                                          std::vector<Seen> steams_seen,
                                                          files::QuestionPool& pool,
                                                          std::chrono::milliseconds bound) {
    std::vector<std::string> listed;
    std::vector<Fetch> looks;
    std::vector<size_t> listed_by;  // the Steam folder whose list names each library
    for (size_t i = 0; i < steams.size(); ++i) {
        for (const std::string& library : formats::read_library_paths(steams_seen[i].list)) {
            listed.push_back(library);
            listed_by.push_back(i);
            looks.push_back(compatdata_of(library, false));
        }
    }
    std::vector<Seen> listed_seen = ask_at_once(pool, std::move(looks), bound);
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
    std::vector<Seen> seen = ask_at_once(pool, std::move(looks), bound);
    const auto games_seen = seen.begin() + static_cast<std::ptrdiff_t>(steams.size());
    const auto bottles_seen = games_seen + static_cast<std::ptrdiff_t>(games.size());

    const std::string default_prefix = base + ".wine";
    std::vector<Candidate> candidates = {{default_prefix}};
    for (const auto& [library, library_seen] :
         steam_libraries(steams, {seen.begin(), games_seen}, pool, bound)) {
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

    std::vector<std::function<Found()>> reads;
    for (const Candidate& candidate : candidates) {
        reads.push_back([candidate] { return read_candidate(candidate); });
    }
    const std::vector<std::optional<Found>> found = pool.fetch_all(std::move(reads), bound);
    // ~/.wine comes first as it is spelt, whatever is there.
    std::vector<std::shared_ptr<const WinePrefix>> prefixes = {
        found.front() ? found.front()->prefix
                      : std::make_shared<const WinePrefix>(default_prefix, std::nullopt, nullptr)};
    OrderedFolders order;
    for (const std::optional<Found>& prefix : found) {
        if (prefix && order.add(prefix->prefix->folder(), prefix->identity) && prefix->is_prefix &&
            prefix->prefix->folder() != default_prefix) {
            prefixes.push_back(prefix->prefix);
        }
    }
    return prefixes;
}

}  // namespace discovery
