// Where the Wine prefixes of a Linux machine lie: those of Wine itself, of Steam's Proton, of
// Lutris and Heroic, and of Bottles, found below the user's home folder with no setting.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Every Wine prefix below `home`, in the order they are searched:
//   1. ~/.wine, always, as it is spelt: the prefix that Wine itself uses, and that a typed drive
//      letter names when no prefix holds the game;
//   2. Proton's, for each Steam folder (~/.steam/steam, ~/.steam/root, ~/.local/share/Steam,
//      Flatpak's and Snap's): in the Steam folder and then in each library that its
//      steamapps/libraryfolders.vdf lists, every steamapps/compatdata/<name>/pfx;
//   3. Lutris' and Heroic's: each folder directly below ~/Games, ~/Games/Heroic/Prefixes and
//      ~/Games/Heroic/Prefixes/default;
//   4. Bottles': each bottle, of the Debian and of the Flatpak Bottles.
// Within a folder, names go in ascending order. A prefix is a folder that holds a "dosdevices"
// folder; links are followed, and a folder reached twice comes once, as the path that reached it
// first. Whatever cannot be read is passed over without a word.
// A Steam folder or library is looked into only when `answers` says that its folder answers: it
// may lie on a network share whose host is gone.
std::vector<std::string> find_wine_prefixes(
    const std::string& home, const std::function<bool(const std::string& folder)>& answers);
