// The Linux program finds the game in whichever Wine or Proton prefix below the home folder holds
// it, with no setting: a fixture home folder with Steam, Lutris, Heroic and Bottles prefixes.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "said.hpp"
#include "sandbox.hpp"

namespace {

const char* const STEAM = ".local/share/Steam";
const char* const BOTTLE = ".local/share/bottles/bottles/Games";

// A prefix whose drive C: is its own drive_c, as Wine makes one.
void make_prefix(const fs::path& prefix) {
    fs::create_directories(prefix / "drive_c");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
}

// A prefix with the game installed below C:\Program Files (x86); returns the game's file.
fs::path make_prefix_with_game(const fs::path& prefix) {
    make_prefix(prefix);
    const fs::path game = prefix / "drive_c" / "Program Files (x86)" / "Quorlan Games" /
                          GAME_DATA_FOLDER / GAME_FILE_NAME;
    write_file(game, "original");
    return game;
}

// Steam's list of libraries, in the Steam folder below `home`.
void list_libraries(const fs::path& home, const std::string& text) {
    write_file(home / STEAM / "steamapps" / "libraryfolders.vdf", text);
}

// The text as a quoted value of Steam's list holds it.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return out;
}

// A Steam library on an SD card, named in Steam's list as Steam writes it; returns the prefix for
// the game in it. The Steam folder has a prefix of its own, without the game.
fs::path library_on(const fs::path& home, const fs::path& card) {
    fs::create_directories(home / STEAM / "steamapps/compatdata/228980/pfx/dosdevices");
    list_libraries(
        home, "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                  escaped(text_of(home / STEAM)) + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                  escaped(text_of(card)) +
                  "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"1245620\"\t\t\"5000\"\n\t\t}\n\t}\n}\n");
    return card / "steamapps/compatdata/1245620/pfx";
}

class PrefixSearchTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (under_wine()) {
            GTEST_SKIP() << "prefixes are how Linux runs Windows programs";
        }
        home = root / "home";
        fs::create_directories(home);
    }

    // The program run with the fixture as its home and no WINEPREFIX (an empty one counts as
    // none), unless the case gives one.
    Outcome run_at_home(const std::string& input = "", const std::string& wine_prefix = "",
                        bool as_nobody = false) {
        Launch launch = launch_with(input);
        launch.env = {"WINEPREFIX=" + wine_prefix, "HOME=" + text_of(home)};
        launch.as_nobody = as_nobody;
        launch.timeout_seconds = 20;  // a search that hangs fails here
        return run(launch);
    }

    void expect_swapped(const Outcome& outcome, const fs::path& game) {
        EXPECT_EQ(outcome.out, DONE);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(read_file(game), "new text");
        EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
    }

    fs::path home;
};

// --- where players' launchers keep their prefixes -------------------------------------------

struct PlaceCase {
    const char* name;
    // Makes the launcher's folders and returns the prefix to put the game in.
    std::function<fs::path(const fs::path& home, const fs::path& elsewhere)> prefix;
};

class PrefixPlaceTest : public PrefixSearchTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PrefixPlaceTest, FindsTheGameThere) {
    const fs::path game = make_prefix_with_game(GetParam().prefix(home, root));
    expect_swapped(run_at_home(), game);
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, PrefixPlaceTest,
    ::testing::Values(
        PlaceCase{"SteamLibraryOnAnSdCard",
                  [](const fs::path& home, const fs::path& elsewhere) {
                      return library_on(home, elsewhere / "run/media/mmcblk0p1");
                  }},
        PlaceCase{"SteamLibraryWithAQuoteAndABackslashInItsPath",
                  [](const fs::path& home, const fs::path& elsewhere) {
                      return library_on(home, elsewhere / "my \"games\"\\steam");
                  }},
        PlaceCase{"FlatpakSteam",
                  [](const fs::path& home, const fs::path&) {
                      return home / ".var/app/com.valvesoftware.Steam/data/Steam" /
                             "steamapps/compatdata/1245620/pfx";
                  }},
        PlaceCase{"Lutris",
                  [](const fs::path& home, const fs::path&) { return home / "Games/tarnwick"; }},
        PlaceCase{"Heroic",
                  [](const fs::path& home, const fs::path&) {
                      return home / "Games/Heroic/Prefixes/default/Tarnwick";
                  }},
        PlaceCase{"Bottles", [](const fs::path& home, const fs::path&) { return home / BOTTLE; }},
        PlaceCase{"HeroicWithProton",
                  [](const fs::path& home, const fs::path&) {
                      return home / "Games/Heroic/Prefixes/default/Tarnwick/pfx";
                  }},
        PlaceCase{
            "LutrisInstallerPrefix",
            [](const fs::path& home, const fs::path&) { return home / "Games/tarnwick/prefix"; }},
        PlaceCase{"BottleStoredElsewhere",
                  [](const fs::path& home, const fs::path& elsewhere) {
                      const fs::path bottle = elsewhere / "big disk/Tarnwick";
                      write_file(home / ".local/share/bottles/bottles/Tarnwick" / "placeholder.yml",
                                 "Path: " + text_of(bottle) + "\n");
                      return bottle;
                  }},
        PlaceCase{"SteamListAsWrittenBefore2021",
                  [](const fs::path& home, const fs::path& elsewhere) {
                      list_libraries(home, "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"" +
                                               escaped(text_of(elsewhere / "hdd")) + "\"\n}\n");
                      return elsewhere / "hdd/steamapps/compatdata/1245620/pfx";
                  }}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// --- which prefix is searched ---------------------------------------------------------------

TEST_F(PrefixSearchTest, OfTwoPrefixesThatHoldTheGameTheEarlierWins) {
    const fs::path proton =
        make_prefix_with_game(home / STEAM / "steamapps/compatdata/1245620/pfx");
    const fs::path lutris = make_prefix_with_game(home / "Games/tarnwick");
    expect_swapped(run_at_home(), proton);
    EXPECT_EQ(read_file(lutris), "original");
}

// An uninstall left an empty publisher folder in ~/.wine; the game is in a Proton prefix.
TEST_F(PrefixSearchTest, APrefixThatHoldsTheGameWinsOverAnEarlierEmptyFolder) {
    make_prefix(home / ".wine");
    fs::create_directories(home / ".wine/drive_c/Program Files (x86)/Quorlan Games");
    const fs::path proton =
        make_prefix_with_game(home / STEAM / "steamapps/compatdata/1245620/pfx");
    expect_swapped(run_at_home(), proton);
    EXPECT_FALSE(fs::exists(home / ".wine/drive_c/Program Files (x86)/Quorlan Games/Tarnwick"));
}

TEST_F(PrefixSearchTest, WithoutTheGameAnywhereTheFirstFolderFoundIsTaken) {
    make_prefix(home / ".wine");
    fs::create_directories(home / ".wine/drive_c/Quorlan Games");
    make_prefix(home / "Games/other");
    fs::create_directories(home / "Games/other/drive_c/Quorlan Games");
    const Outcome outcome = run_at_home();
    EXPECT_EQ(outcome.out, "DEST DNE\n");
    // Named by its Linux path, through the drive's link, as a player finds it in a file manager.
    EXPECT_EQ(outcome.err.find("錯誤：" + text_of(home / ".wine/drive_c/Quorlan Games/Tarnwick")),
              0u)
        << outcome.err;
    EXPECT_EQ(outcome.status, 1);
}

// Steam's list may hold a Windows path, or a relative one: neither names a folder of this machine,
// and one of that name in the working folder is no library.
TEST_F(PrefixSearchTest, ALibraryPathThatIsNotAbsoluteIsNoLibrary) {
    const fs::path decoy =
        make_prefix_with_game(elsewhere / "SteamLibrary/steamapps/compatdata/1245620/pfx");
    list_libraries(home, "\"libraryfolders\" { \"0\" { \"path\" \"SteamLibrary\" } }");
    const Outcome outcome = run_at_home();
    EXPECT_EQ(outcome.out, ASK);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(read_file(decoy), "original");
}

TEST_F(PrefixSearchTest, AWinePrefixIsTheOnlyOneLookedAt) {
    make_prefix(root / "chosen");
    const fs::path proton =
        make_prefix_with_game(home / STEAM / "steamapps/compatdata/1245620/pfx");
    const Outcome outcome = run_at_home("", text_of(root / "chosen"));
    EXPECT_EQ(outcome.out, ASK);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(read_file(proton), "original");
}

TEST_F(PrefixSearchTest, WhenNoPrefixHoldsItATypedDriveIsThatOfHomeWine) {
    make_prefix(home / ".wine");
    const fs::path game =
        home / ".wine/drive_c/Games/Quorlan Games" / GAME_DATA_FOLDER / GAME_FILE_NAME;
    write_file(game, "original");
    make_prefix(home / BOTTLE);
    const Outcome outcome = run_at_home("C:\\Games\\Quorlan Games\n");
    EXPECT_EQ(outcome.out, ASK + DONE);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(game), "new text");
}

// --- what a player's machine may hold -------------------------------------------------------

// Each is passed over without a word, and the game in the last prefix of the order is found.
struct OddCase {
    const char* name;
    std::function<void(const fs::path& home, const fs::path& elsewhere)> make;
    bool as_nobody = false;  // for what root could read anyway
};

class OddPrefixTest : public PrefixSearchTest, public ::testing::WithParamInterface<OddCase> {};

TEST_P(OddPrefixTest, IsPassedOverWithoutAWord) {
    fs::create_directories(home / STEAM / "steamapps/compatdata");
    GetParam().make(home, root);
    const fs::path game = make_prefix_with_game(home / BOTTLE);
    if (GetParam().as_nobody) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            lchown(entry.path().c_str(), NOBODY, NOBODY);
        }
    }
    expect_swapped(run_at_home("", "", GetParam().as_nobody), game);
}

INSTANTIATE_TEST_SUITE_P(Machines, OddPrefixTest,
                         ::
                             testing::
                                 Values(
                                     OddCase{"NoLibraryList",
                                             [](const fs::path&, const fs::path&) {}},
                                     OddCase{"EmptyLibraryList",
                                             [](const fs::path& home, const fs::path&) {
                                                 list_libraries(home, "");
                                             }},
                                     OddCase{"LibraryListIsAFolder",
                                             [](const fs::path& home, const fs::path&) {
                                                 fs::create_directories(
                                                     home / STEAM / "steamapps/libraryfolders.vdf");
                                             }},
                                     OddCase{"LibraryListIsAPipeNoOneWrites",
                                             [](const fs::path& home, const fs::path&) {
                                                 mkfifo(text_of(home / STEAM /
                                                                "steamapps/libraryfolders.vdf")
                                                            .c_str(),
                                                        0644);
                                             }},
                                     OddCase{
                                         "UnbalancedBraces",
                                         [](const fs::path& home, const fs::path& elsewhere) {
                                             make_prefix(elsewhere /
                                                         "lib/steamapps/compatdata/1/pfx");
                                             list_libraries(
                                                 home,
                                                 "}}{ \"libraryfolders\" { \"0\" { \"path\" \"" +
                                                     text_of(elsewhere / "lib") + "\" { {");
                                         }},
                                     OddCase{"AQuoteLeftOpen",
                                             [](const fs::path& home, const fs::path&) {
                                                 list_libraries(home,
                                                                "\"libraryfolders\" { \"0\" { "
                                                                "\"path\" \"/nowhere");
                                             }},
                                     OddCase{"ALibraryThatIsGoneOrAnSdCardNotMounted",
                                             [](const fs::path& home, const fs::path& elsewhere) {
                                                 list_libraries(home,
                                                                "\"0\" { \"path\" \"" +
                                                                    text_of(elsewhere / "gone") +
                                                                    "\" } \"1\" { \"path\" "
                                                                    "\"/run/media/deck/none\" }");
                                             }},
                                     OddCase{"ACompatdataEntryThatIsAFile",
                                             [](const fs::path& home, const fs::path&) {
                                                 write_file(
                                                     home / STEAM / "steamapps/compatdata/100",
                                                     "not a folder");
                                             }},
                                     OddCase{"ACompatdataEntryThatIsABrokenLink",
                                             [](const fs::path& home, const fs::path& elsewhere) {
                                                 fs::create_directory_symlink(
                                                     elsewhere / "gone",
                                                     home / STEAM / "steamapps/compatdata/100");
                                             }},
                                     OddCase{"ALoopOfLinks",
                                             [](const fs::path& home, const fs::path&) {
                                                 fs::create_directories(home / "Games");
                                                 fs::create_directory_symlink(home / "Games/b",
                                                                              home / "Games/a");
                                                 fs::create_directory_symlink(home / "Games/a",
                                                                              home / "Games/b");
                                                 fs::create_directory_symlink(
                                                     home / STEAM / "steamapps/compatdata/100",
                                                     home / STEAM / "steamapps/compatdata/100");
                                             }},
                                     OddCase{"APrefixWhoseDrivesCannotBeRead",
                                             [](const fs::path& home, const fs::path&) {
                                                 make_prefix_with_game(home / "Games/locked");
                                                 fs::permissions(home / "Games/locked/dosdevices",
                                                                 fs::perms::none);
                                             },
                                             true}),
                         [](const ::testing::TestParamInfo<OddCase>& info) {
                             return info.param.name;
                         });

}  // namespace
