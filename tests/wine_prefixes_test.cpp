// The order in which the Linux host searches the Wine prefixes of a home folder.
#include "host/wine_prefixes.hpp"

#include <algorithm>

#include "support.hpp"

namespace {

bool every_folder_answers(const std::string&) {
    return true;
}

class WinePrefixesTest : public TempFolderTest {
  protected:
    // Makes a prefix (a folder with "dosdevices") and returns its path.
    std::string make_prefix(const fs::path& folder) {
        fs::create_directories(folder / "dosdevices");
        return folder.string();
    }
};

TEST_F(WinePrefixesTest, ComeInTheOrderTheyAreSearchedEachOnce) {
    const fs::path home = root / "home";
    const std::string wine = make_prefix(home / ".wine");

    // Steam links ~/.steam/steam and ~/.steam/root to its folder: one folder, searched once, by
    // the path that reaches it first.
    const fs::path steam = home / ".local/share/Steam";
    fs::create_directories(home / ".steam");
    fs::create_directories(steam);
    fs::create_directory_symlink(steam, home / ".steam/steam");
    fs::create_directory_symlink(steam, home / ".steam/root");
    // Created out of order; searched in ascending order of names, which is not that of numbers.
    std::vector<std::string> in_steam;
    for (const char* game : {"730", "20", "1245620", "100", "228980", "4000", "1091500"}) {
        make_prefix(steam / "steamapps/compatdata" / game / "pfx");
        in_steam.push_back((home / ".steam/steam/steamapps/compatdata" / game / "pfx").string());
    }
    std::sort(in_steam.begin(), in_steam.end());
    fs::create_directories(steam / "steamapps/compatdata/30");  // no prefix yet
    const fs::path card = root / "sd card";
    const std::string on_card = make_prefix(card / "steamapps/compatdata/5/pfx");
    write_file(steam / "steamapps/libraryfolders.vdf",
               "\"libraryfolders\" { \"0\" { \"path\" \"" + steam.string() + "\" } \"1\" { " +
                   "\"path\" \"" + card.string() + "\" } \"2\" { \"path\" \"/run/media/gone\" } }");
    const std::string flatpak_steam = make_prefix(
        home / ".var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/7/pfx");

    make_prefix(home / ".local/share/bottles/bottles/Bottle");
    fs::create_directories(home / "Games");
    fs::create_directory_symlink(home / ".local/share/bottles/bottles/Bottle",
                                 home / "Games/again");
    const std::string bottle = (home / "Games/again").string();  // reached first from here
    const std::string lutris = make_prefix(home / "Games/lutris-game");
    const std::string heroic = make_prefix(home / "Games/Heroic/Prefixes/Other");
    const std::string heroic_default = make_prefix(home / "Games/Heroic/Prefixes/default/Game");
    const std::string flatpak_bottle =
        make_prefix(home / ".var/app/com.usebottles.bottles/data/bottles/bottles/B");

    std::vector<std::string> expected = {(home / ".wine").string()};
    expected.insert(expected.end(), in_steam.begin(), in_steam.end());
    for (const std::string& prefix :
         {on_card, flatpak_steam, bottle, lutris, heroic, heroic_default, flatpak_bottle}) {
        expected.push_back(prefix);
    }
    EXPECT_EQ(find_wine_prefixes(home.string(), every_folder_answers), expected);
    (void)wine;
}

TEST_F(WinePrefixesTest, AnEmptyHomeHasOnlyItsDefaultPrefix) {
    EXPECT_EQ(find_wine_prefixes(text_of(root), every_folder_answers),
              std::vector<std::string>{text_of(root / ".wine")});
}

}  // namespace
