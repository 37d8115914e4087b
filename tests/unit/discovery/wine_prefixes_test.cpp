// The order in which the search goes through the Wine prefixes of a home folder, and what it
// knows of each.
#include "discovery/wine_prefixes.hpp"

#include <algorithm>

#include "support.hpp"

namespace {

class WinePrefixesTest : public TempFolderTest {
  protected:
    // Makes a prefix (a folder with "dosdevices") and returns its path.
    std::string make_prefix(const fs::path& folder) {
        fs::create_directories(folder / "dosdevices");
        return folder.string();
    }

    std::vector<std::shared_ptr<const discovery::WinePrefix>> prefixes_in(const fs::path& home) {
        return discovery::find_wine_prefixes(home.string(), pool, files::PROBE_BOUND);
    }

    std::vector<std::string> found_in(const fs::path& home) {
        std::vector<std::string> folders;
        for (const auto& prefix : prefixes_in(home)) {
            folders.push_back(prefix->folder());
        }
        return folders;
    }

    files::QuestionPool pool;
};

TEST_F(WinePrefixesTest, ComeInTheOrderTheyAreSearchedEachOnce) {
    const fs::path home = root / "home";
    make_prefix(home / ".wine");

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
    fs::create_directories(root / "relative/steamapps/compatdata/6/pfx/dosdevices");
    write_file(steam / "steamapps/libraryfolders.vdf",
               "\"libraryfolders\" { \"0\" { \"path\" \"" + steam.string() + "\" } \"1\" { " +
                   "\"path\" \"" + card.string() + "\" } \"2\" { \"path\" \"/run/media/gone\" } " +
                   "\"3\" { \"path\" \"relative\" } }");
    // The Flatpak Steam's list as Steam wrote it before 2021.
    const fs::path flatpak = home / ".var/app/com.valvesoftware.Steam/data/Steam";
    const std::string flatpak_steam = make_prefix(flatpak / "steamapps/compatdata/7/pfx");
    const fs::path disk = root / "second disk";
    const std::string on_disk = make_prefix(disk / "steamapps/compatdata/8/pfx");
    write_file(flatpak / "steamapps/libraryfolders.vdf",
               "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
               "\t\"ContentStatsID\"\t\t\"-123\"\n\t\"1\"\t\t\"" +
                   disk.string() + "\"\n}\n");

    make_prefix(home / ".local/share/bottles/bottles/Bottle");
    fs::create_directories(home / "Games");
    fs::create_directory_symlink(home / ".local/share/bottles/bottles/Bottle",
                                 home / "Games/again");
    const std::string bottle = (home / "Games/again").string();  // reached first from here
    const std::string lutris = make_prefix(home / "Games/lutris-game");
    const std::string lutris_installer = make_prefix(home / "Games/tarnwick/prefix");
    const std::string heroic = make_prefix(home / "Games/Heroic/Prefixes/Other");
    const std::string heroic_default = make_prefix(home / "Games/Heroic/Prefixes/default/Game");
    const std::string heroic_proton =
        make_prefix(home / "Games/Heroic/Prefixes/default/Proton game/pfx");
    const fs::path bottles = home / ".var/app/com.usebottles.bottles/data/bottles/bottles";
    const std::string flatpak_bottle = make_prefix(bottles / "B");
    const std::string elsewhere = make_prefix(root / "big disk/My Bottle");
    write_file(bottles / "My-Bottle/placeholder.yml", "Path: " + elsewhere + "\n");
    write_file(bottles / "Relative/placeholder.yml", "Path: big disk/My Bottle\n");

    std::vector<std::string> expected = {(home / ".wine").string()};
    expected.insert(expected.end(), in_steam.begin(), in_steam.end());
    for (const std::string& prefix :
         {on_card, flatpak_steam, on_disk, bottle, lutris, lutris_installer, heroic, heroic_default,
          heroic_proton, flatpak_bottle, elsewhere}) {
        expected.push_back(prefix);
    }
    EXPECT_EQ(found_in(home), expected);
}

TEST_F(WinePrefixesTest, AnEmptyHomeHasOnlyItsDefaultPrefix) {
    EXPECT_EQ(found_in(root), std::vector<std::string>{text_of(root / ".wine")});
}

TEST_F(WinePrefixesTest, EachPrefixComesWithItsDriveLinks) {
    const fs::path home = root / "home";
    make_prefix(home / "Games/game");
    fs::create_directory_symlink("../drive_c", home / "Games/game/dosdevices/c:");
    fs::create_directory_symlink("/", home / "Games/game/dosdevices/z:");
    fs::create_directory_symlink("/", home / "Games/game/dosdevices/not a drive");
    fs::create_directories(home / ".wine");  // a folder, but no prefix yet
    const auto prefixes = prefixes_in(home);
    ASSERT_EQ(prefixes.size(), 2u);
    // What a look at a place on a drive waits for: the folder the drive's link leads to.
    const auto drive_waited_for = [](const discovery::WinePrefix& prefix, const char* place) {
        return prefix.existence_test(place).drive;
    };
    EXPECT_EQ(drive_waited_for(*prefixes[0], "C:\\x"), text_of(home / ".wine/dosdevices/c:"))
        << "~/.wine has no dosdevices to read: every letter is looked at, through its link";
    EXPECT_EQ(drive_waited_for(*prefixes[1], "C:\\x"),
              (home / "Games/game/dosdevices/../drive_c").string());
    EXPECT_EQ(drive_waited_for(*prefixes[1], "Z:\\x"), "/");
    EXPECT_EQ(drive_waited_for(*prefixes[1], "D:\\x"), "") << "no link: no drive, and no look";
    EXPECT_FALSE(prefixes[1]->existence_test("D:\\x").ask) << "no look needed to know it";
}

}  // namespace
