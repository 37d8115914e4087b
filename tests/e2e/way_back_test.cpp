// The restore program and the run lock, end to end: the way back to the game's own text, and
// runs started together that take turns.
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"
#include "formats/utf16.hpp"
#include "said.hpp"
#include "sandbox.hpp"

namespace {

// --- the way back ------------------------------------------------------------------------------

struct RestoreCase {
    const char* name;
    bool typed;          // the game only where the prompt must be asked for it
    const char* backup;  // "<missing>" for none
    const char* kept;    // an older backup kept beside it, OuO_bkup.1.bin; "<missing>" for none
    const char* game;    // the game's file when the restore runs
    int status;
    std::string said;    // on standard output after the search or the prompt
    const char* named;   // the file the report names on failure: "backup", or "game"
    const char* reason;  // the reason it gives
    std::string advice;  // the lines after the report: "" for none, "kept" for the kept backup
    const char* game_after;
};

// Each outcome once, with the program's own words; the table of every case is in the core's tests.
struct RestoreTest : SandboxTest, ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, PutsTheOriginalBackOnlyOverAnInstalledTranslation) {
    const RestoreCase& c = GetParam();
    // Found by the search, or only where the prompt must be asked.
    const std::string install = c.typed ? "D:\\Games\\Quorlan Games" : "E:\\Quorlan Games";
    const std::string input = c.typed ? install + "\n" : "";
    const std::string asked = c.typed ? ASK : "";
    const fs::path game = make_game(install, "EN1");
    for (const char* version : {"ZH1", "ZH2"}) {
        write_file(program_folder / "LocalizedText_en_us.bin", version);
        ASSERT_EQ(run(input).status, 0);
    }
    // What this folder keeps alone: the user's copies are the journeys' matter, below.
    fs::remove_all(user_folder() / "originals");
    fs::remove(program_folder / "OuO_bkup.bin");
    if (std::string(c.backup) != "<missing>") {
        write_file(program_folder / "OuO_bkup.bin", c.backup);
    }
    const fs::path kept = program_folder / "OuO_bkup.1.bin";
    if (std::string(c.kept) != "<missing>") {
        write_file(kept, c.kept);
    }
    write_file(game, c.game);

    const Outcome outcome = run_restore(input);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    std::string said = c.said;
    if (said.rfind("<older backups>", 0) == 0) {
        said.replace(0, 15, after_path(OLDER_BACKUPS, "", shown("D:\\Tools\\OuO_bkup.1.bin")));
    }
    EXPECT_EQ(outcome.out, lines(asked + said));
    if (c.status != 0) {
        const std::string advice =
            c.advice == "kept" ? after_path(KEPT_BACKUPS, "", shown("D:\\Tools\\OuO_bkup.1.bin"))
                               : c.advice;
        const std::string named =
            std::string(c.named) == "game"
                ? shown(install +
                        "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData\\"
                        "LocalizedText_en_us.bin")
                : shown("D:\\Tools\\OuO_bkup.bin");
        EXPECT_EQ(outcome.err,
                  lines(report(named, c.reason) + "\n" + (advice.empty() ? "" : advice + "\n")));
    }
    EXPECT_EQ(read_file(game), c.game_after);
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), c.backup) << "the backup stays";
    EXPECT_EQ(std::distance(fs::directory_iterator(game.parent_path()), fs::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RestoreTest,
    ::testing::Values(
        RestoreCase{"OverTheLatestTranslation", false, "EN1", "<missing>", "ZH2", 0, RESTORED, "",
                    "", "", "EN1"},
        // An install that could not tell which was the original kept the older one: named.
        RestoreCase{"AfterAnUnsureInstall", false, "EN1", "EN0", "ZH2", 0,
                    "<older backups>\n" + RESTORED, "", "", "", "EN1"},
        RestoreCase{"OverAnEarlierTranslationTyped", true, "EN1", "<missing>", "ZH1", 0, RESTORED,
                    "", "", "", "EN1"},
        RestoreCase{"AlreadyTheOriginal", false, "EN1", "<missing>", "EN1", 0, ALREADY_RESTORED, "",
                    "", "", "EN1"},
        RestoreCase{"NoBackup", false, "<missing>", "<missing>", "ZH2", 1, "", "backup",
                    "沒有備份檔，沒有東西可以還原", LAUNCHER_REPAIR, "ZH2"},
        RestoreCase{"TheBackupIsATranslation", false, "ZH1", "EN1", "ZH2", 1, "", "backup",
                    "這個備份是這個工具裝過的翻譯，不是遊戲原本的檔案，所以沒有還原", "kept",
                    "ZH2"},
        RestoreCase{"TheGameHasAFileOfItsOwn", false, "EN1", "<missing>", "EN2", 1, "", "game",
                    GAME_NOT_OURS.c_str(), GAME_NOT_OURS_ADVICE, "EN2"},
        // Nothing to undo: no repair is asked for, as if the English were lost.
        RestoreCase{"NothingWasInstalled", false, "<missing>", "<missing>", "EN2", 1, "", "game",
                    "遊戲的檔案不是這個工具裝過的翻譯，沒有東西要還原", "", "EN2"}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

// --- a player's season, across folders ----------------------------------------------------------

// A text named in a journey: "EN1" stands for those bytes; "EN1*" for a text of 100 KiB that ends
// in them, longer than a fingerprint's head (64 KiB), as real texts are.
std::string bytes_named(const std::string& name) {
    if (name.empty() || name.back() != '*') {
        return name;
    }
    return std::string(100 * 1024, name[0] == 'E' ? 'e' : 'z') + name.substr(0, name.size() - 1);
}

// Changes the file's bytes where it is, as a program that writes a file in place does (a copy
// with "replace", an editor): "cut" to nothing, "end" four bytes near its end, else that text.
void write_in_place(const fs::path& file, const std::string& how) {
    if (how == "end") {
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(-6, std::ios::end);
        bytes.write("XXXX", 4);
        return;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << (how == "cut" ? "" : how);
}

// The index of the user's copies as Notepad saves it as "Unicode": UTF-16 LE with its mark, and
// Windows line breaks.
void save_as_unicode(const fs::path& index) {
    std::string unicode = "\xFF\xFE";
    for (const char16_t unit : formats::utf8_to_utf16(read_file(index))) {
        if (unit == u'\n') {
            unicode += std::string("\r\0", 2);
        }
        unicode += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }
    write_file(index, unicode);
}

// The English travels with the player, whatever became of the older tool folders and whatever
// other programs did to the copies the tool kept: the restore from the folder in use puts it back,
// from a copy that holds it, and says where from; where no copy holds it, it refuses and names the
// damaged ones. Each step: "<folder>:<text>" unpacks that version into D:\<folder> and installs
// it; "game:<text>" is the game updating its file; "delete:<folder>" deletes a tool folder,
// "delete:user" the user's folder of the tool, "delete:backup" the backup of the last folder,
// "delete:game" the game's file; "backup:<how>" and "copies:<how>" write the last folder's backup,
// or every user's copy, in place (write_in_place); "unicode:index" saves the index as Notepad
// does; "restore" restores from the last folder; "rename:<a>><b>" renames a file of the last
// folder, as the guide says.
struct Journey {
    const char* name;
    std::vector<std::string> steps;
    const char* english;  // the game's file after the restore from the last folder
    // What that restore says before its completion line: "" nothing; "users copy" where it took
    // the English from; "missing" that the game's file was missing; "older <name>" the older
    // backup of that name beside the tool; "damaged: <a>, <b>" that it refuses, naming the damaged
    // copies ("copy" the user's copy, "backup" the last folder's).
    std::string said;
};

struct JourneyTest : SandboxTest, ::testing::WithParamInterface<Journey> {
    void take(const std::string& step, const fs::path& game) {
        const std::string where = step.substr(0, step.find(':'));
        const std::string what = step.substr(step.find(':') + 1);
        const fs::path originals = user_folder() / "originals";
        if (where == "game") {
            write_file(game, bytes_named(what));
        } else if (step == "delete:user") {
            fs::remove_all(user_folder());
        } else if (step == "delete:backup") {
            fs::remove(program_folder / "OuO_bkup.bin");
        } else if (step == "delete:game") {
            fs::remove(game);
        } else if (where == "delete") {
            fs::remove_all(folder_of("D:\\" + what));
        } else if (where == "backup") {
            write_in_place(program_folder / "OuO_bkup.bin", what);
        } else if (where == "copies") {
            for (const fs::path& copy : fs::directory_iterator(originals)) {
                if (copy.extension() == ".bin") {
                    write_in_place(copy, what);
                }
            }
        } else if (step == "unicode:index") {
            save_as_unicode(originals / "index.txt");
        } else if (step == "restore") {
            const Outcome restored = run_restore();
            ASSERT_EQ(restored.status, 0) << restored.err;
        } else if (where == "rename") {
            fs::rename(program_folder / what.substr(0, what.find('>')),
                       program_folder / what.substr(what.find('>') + 1));
        } else {
            folder_text = "D:\\" + where;
            place_program(folder_text, bytes_named(what));
            const Outcome installed = run();
            ASSERT_EQ(installed.status, 0) << step << ": " << installed.err;
            ASSERT_EQ(installed.out.substr(installed.out.size() - lines(DONE).size()), lines(DONE))
                << step;
        }
    }

    std::string folder_text = "D:\\Tools";  // the last tool folder, as Windows names it
};

void PrintTo(const Journey& journey, std::ostream* out) {
    *out << journey.name;
}

TEST_P(JourneyTest, TheRestoreFromTheFolderInUseBringsTheEnglishBack) {
    const Journey& journey = GetParam();
    const std::string english = journey.english;
    const fs::path game =
        make_game("E:\\Quorlan Games", bytes_named(english.back() == '*' ? "EN1*" : "EN1"));
    const std::string game_text = shown(
        "E:\\Quorlan Games\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData\\"
        "LocalizedText_en_us.bin");
    for (const std::string& step : journey.steps) {
        take(step, game);
        if (HasFatalFailure()) {
            return;
        }
    }
    const std::string before = read_file(game);
    const Outcome restored = run_restore();
    if (journey.said.rfind("damaged", 0) == 0) {
        EXPECT_EQ(restored.status, 1);
        EXPECT_EQ(restored.err.rfind(lines(report(game_text, DAMAGED_COPIES)), 0), 0u)
            << restored.err;
        for (const char* named : {"copy", "backup"}) {
            const std::string path = std::string(named) == "copy"
                                         ? users_copy_of(bytes_named(journey.english))
                                         : shown(folder_text + "\\OuO_bkup.bin");
            EXPECT_EQ(restored.err.find(path) != std::string::npos,
                      journey.said.find(named) != std::string::npos)
                << named << ": " << restored.err;
        }
        EXPECT_TRUE(read_file(game) == before) << "the game's file is left as it is";
        return;
    }
    EXPECT_EQ(restored.status, 0) << restored.err;
    std::string said;
    if (journey.said == "users copy") {
        said = after_path(RESTORED_FROM, "", users_copy_of(bytes_named(journey.english))) + "\n";
    } else if (journey.said == "missing") {
        said = GAME_FILE_WAS_MISSING;
    } else if (journey.said.rfind("older ", 0) == 0) {
        said = after_path(OLDER_BACKUPS, "", shown(folder_text + "\\" + journey.said.substr(6))) +
               "\n";
    }
    EXPECT_EQ(restored.out, lines(said + RESTORED)) << restored.err;
    EXPECT_TRUE(read_file(game) == bytes_named(journey.english))
        << "the game holds " << read_file(game).substr(0, 40);
    // The user's folder keeps the game's own texts alone.
    if (fs::exists(user_folder() / "originals")) {
        for (const fs::path& copy : fs::directory_iterator(user_folder() / "originals")) {
            const std::string held = read_file(copy);
            EXPECT_TRUE(copy.filename() == "index.txt" || held.rfind("EN", 0) == 0 ||
                        held.rfind("eee", 0) == 0)
                << copy;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seasons, JourneyTest,
    ::testing::Values(
        Journey{"TheFirstFolderStillThere", {"A:ZH1", "B:ZH2"}, "EN1", ""},
        Journey{
            "TheFirstFolderDeletedAfterTheNewOneRan", {"A:ZH1", "B:ZH2", "delete:A"}, "EN1", ""},
        Journey{
            "TheFirstFolderDeletedBeforeTheNewOneRan", {"A:ZH1", "delete:A", "B:ZH2"}, "EN1", ""},
        Journey{"AGameUpdateBetweenTheTwo", {"A:ZH1", "game:EN2", "B:ZH2"}, "EN2", ""},
        Journey{"AChainOfThreeVersions",
                {"A:ZH1", "B:ZH2", "delete:A", "C:ZH3", "delete:B"},
                "EN1",
                ""},
        Journey{"TheUsersFolderDeleted", {"A:ZH1", "B:ZH2", "delete:user"}, "EN1", ""},
        Journey{"OnlyTheUsersCopyLeft",
                {"A:ZH1", "B:ZH2", "delete:A", "delete:backup"},
                "EN1",
                "users copy"},
        // The same version run again after a game update: the newest English is the one below.
        Journey{"AGameUpdateThenTheSameVersionAgain",
                {"A:ZH1", "game:EN2", "A:ZH1", "A:ZH1"},
                "EN2",
                ""},
        // Another program wrote the backup in place: the user's copy is a file of its own.
        Journey{"TheBackupWrittenInPlace", {"A:ZH1", "backup:EN9"}, "EN1", "users copy"},
        Journey{"TheBackupCutToNothing", {"A:ZH1", "backup:cut"}, "EN1", "users copy"},
        Journey{"ALongBackupDamagedNearItsEnd", {"A:ZH1*", "backup:end"}, "EN1*", "users copy"},
        Journey{"TheBackupDamagedThenANewFolderAndTheOldDeleted",
                {"A:ZH1", "backup:end", "B:ZH2", "delete:A"},
                "EN1",
                ""},
        Journey{"EveryCopyDamaged",
                {"A:ZH1*", "backup:end", "copies:end"},
                "EN1*",
                "damaged: copy, backup"},
        // A run that finds the user's copy damaged makes it whole again from the backup.
        Journey{"TheUsersCopiesDamagedThenMendedBeforeTheOldFolderIsDeleted",
                {"A:ZH1*", "copies:end", "A:ZH1*", "delete:A", "B:ZH2"},
                "EN1*",
                ""},
        Journey{
            "TheIndexSavedAsUnicode", {"A:ZH1", "unicode:index", "delete:A", "B:ZH2"}, "EN1", ""},
        Journey{"TheGamesFileDeleted", {"A:ZH1", "delete:game"}, "EN1", "missing"},
        // The guide's advice after an install that could not tell: swap the names, restore again.
        Journey{"TheGuidesRenameAndRestore",
                {"A:ZH1", "delete:user", "game:EN2", "A:ZH2", "restore",
                 "rename:OuO_bkup.bin>OuO_bkup.0.bin", "rename:OuO_bkup.1.bin>OuO_bkup.bin"},
                "EN1",
                "older OuO_bkup.0.bin"}),
    [](const ::testing::TestParamInfo<Journey>& info) { return info.param.name; });

// --- two copies of the game ----------------------------------------------------------------------

// One translation in two copies of the game, each over its own English, from one tool folder and
// from several: each restore puts back its own game's English; where the game's file is spelled
// in a way the tool never saw and the two Englishes disagree, it refuses and names both copies.
class TwoGamesTest : public SandboxTest {
  protected:
    const std::string one = "D:\\Games\\One\\Quorlan Games";
    const std::string two = "D:\\Games\\Two\\Quorlan Games";

    // Installs into, or restores, the game typed at the prompt; returns what the run said.
    Outcome install(const std::string& game) {
        const Outcome outcome = run(game + "\n");
        EXPECT_EQ(outcome.status, 0) << game << ": " << outcome.err;
        return outcome;
    }
    Outcome restore(const std::string& game) { return run_restore(game + "\n"); }
};

TEST_F(TwoGamesTest, EachGetsItsOwnEnglishBackFromOneToolFolder) {
    make_game(one, "EN1");
    make_game(two, "EN2");
    install(one);
    install(two);
    Outcome restored = restore(one);
    EXPECT_EQ(restored.out,
              lines(ASK + after_path(RESTORED_FROM, "", users_copy_of("EN1")) + "\n" + RESTORED))
        << restored.err;
    EXPECT_EQ(read_file(game_file(one)), "EN1");
    restored = restore(two);
    EXPECT_EQ(restored.out, lines(ASK + RESTORED)) << restored.err;
    EXPECT_EQ(read_file(game_file(two)), "EN2");

    install(one);
    install(two);
    // The first game, named in a way the tool never saw (through a link): either English could be
    // its own.
    fs::create_directory_symlink(folder_of("D:\\Games\\One"), folder_of("D:\\Games\\Link"));
    restored = restore("D:\\Games\\Link\\Quorlan Games");
    EXPECT_EQ(restored.status, 1);
    EXPECT_NE(restored.err.find("這個翻譯也裝在別份遊戲上"), std::string::npos) << restored.err;
    for (const char* english : {"EN1", "EN2"}) {
        EXPECT_NE(restored.err.find(users_copy_of(english)), std::string::npos) << restored.err;
    }
    EXPECT_EQ(read_file(game_file(one)), "new text");
}

// A game moved to another folder, installed into from a new tool folder: what the index learns
// there is of the game where it is now, so that its English comes back beside another game's.
TEST_F(TwoGamesTest, AMovedGameKeepsItsOwnEnglish) {
    const std::string moved = "D:\\Games\\Moved\\Quorlan Games";
    make_game(one, "EN1");
    make_game(two, "EN2");
    place_program("D:\\A", "ZH1");
    install(one);
    fs::rename(folder_of("D:\\Games\\One"), folder_of("D:\\Games\\Moved"));
    place_program("D:\\B", "ZH1");
    install(moved);
    place_program("D:\\C", "ZH1");
    install(two);
    const Outcome restored = restore(moved);
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(read_file(game_file(moved)), "EN1");
}

// The game updates its file: the older backup stays in the user's folder, checked, or where it is
// not there, is kept beside the tool under a new name; the run says where.
TEST_F(SandboxTest, AGameUpdateKeepsTheOlderBackup) {
    const fs::path game = make_game("E:\\Quorlan Games", "EN1");
    ASSERT_EQ(run().status, 0);
    write_file(game, "EN2");
    Outcome outcome = run();
    const std::string users_copy = users_copy_of("EN1");
    EXPECT_EQ(outcome.out, lines(after_path(BACKUP_IN_USERS_FOLDER, "", users_copy) + "\n" + DONE))
        << outcome.err;
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "EN2");
    EXPECT_FALSE(fs::exists(program_folder / "OuO_bkup.1.bin"));

    fs::remove_all(user_folder());
    write_file(game, "EN3");
    outcome = run();
    const std::string kept = shown("D:\\Tools\\OuO_bkup.1.bin");
    EXPECT_EQ(outcome.out, lines(after_path(BACKUP_KEPT, "", kept) + "\n" + DONE)) << outcome.err;
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.1.bin"), "EN2");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "EN3");
}

// --- runs at once ------------------------------------------------------------------------------

struct Started {
    pid_t pid;
    fs::path output;
};

class RunLockTest : public SandboxTest {
  protected:
    // Starts a run on the drives as they are linked: linking them again while other runs look
    // would take a drive away under them.
    Started start(const std::string& name, const std::vector<std::string>& environment) {
        Launch launch = launch_with("");
        launch.env = environment;
        const fs::path output = root / (name + ".out");
        return {start_program(launch, text_of(output)), output};
    }

    static int wait_for(const Started& run) {
        int status = 0;
        waitpid(run.pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// A player who double-clicks twice: each run waits for the one before it, and each finds what
// that one left, so that every run succeeds and the backup keeps the original.
TEST_F(RunLockTest, RunsStartedTogetherTakeTurnsAndAllSucceed) {
    const fs::path game = make_game("E:\\Quorlan Games", "EN1");
    const int rounds = under_wine() ? 4 : 25;
    const std::vector<std::string> environment = link_drives(false);
    for (int together : {2, 3}) {
        for (int round = 0; round < rounds; ++round) {
            write_file(game, "EN1");
            fs::remove(program_folder / "OuO_bkup.bin");
            fs::remove(program_folder / "OuO_installed.txt");
            std::vector<Started> runs;
            for (int i = 0; i < together; ++i) {
                runs.push_back(start("run" + std::to_string(i), environment));
            }
            for (const Started& started : runs) {
                EXPECT_EQ(wait_for(started), 0) << read_file(started.output);
                const std::string out = read_file(started.output);
                EXPECT_TRUE(out == lines(DONE) || out == lines(WAITING + DONE)) << out;
            }
            EXPECT_EQ(read_file(game), "new text");
            EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "EN1")
                << together << " runs, round " << round;
            EXPECT_TRUE(partial_files().empty());
        }
    }
    EXPECT_FALSE(fs::exists(program_folder / "OuO_lock.tmp")) << "the lock goes with its run";
}

// Waits until the file holds the text, up to a generous bound; whether it does.
bool comes_to_hold(const fs::path& file, const std::string& text) {
    for (int i = 0; i < 3000 && read_file(file).find(text) == std::string::npos; ++i) {
        usleep(10 * 1000);
    }
    return read_file(file).find(text) != std::string::npos;
}

// The first run asks for the game's folder and holds the lock while it waits for the answer: the
// second starts then, says that it waits, and goes on only once the first has its answer and ends.
TEST_F(RunLockTest, ASecondRunSaysThatItWaitsForTheFirst) {
    const std::string install = "D:\\Games\\Quorlan Games";
    make_game(install, "EN1");
    Launch launch = launch_with("");
    launch.env = link_drives(false);
    int first_input[2];
    int second_input[2];
    ASSERT_EQ(pipe2(first_input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(second_input, O_CLOEXEC), 0);
    const std::string answer = install + "\n";
    ASSERT_EQ(write(second_input[1], answer.data(), answer.size()),
              static_cast<ssize_t>(answer.size()));
    close(second_input[1]);
    const Started first{start_program(launch, text_of(root / "first.out"), first_input[0]),
                        root / "first.out"};
    ASSERT_TRUE(comes_to_hold(first.output, lines(ASK))) << read_file(first.output);
    const Started second{start_program(launch, text_of(root / "second.out"), second_input[0]),
                         root / "second.out"};
    const bool waited = comes_to_hold(second.output, lines(WAITING));
    EXPECT_EQ(write(first_input[1], answer.data(), answer.size()),
              static_cast<ssize_t>(answer.size()));
    close(first_input[1]);
    EXPECT_TRUE(waited) << read_file(second.output);
    EXPECT_EQ(wait_for(first), 0) << read_file(first.output);
    EXPECT_EQ(read_file(first.output), lines(ASK + DONE));
    EXPECT_EQ(wait_for(second), 0) << read_file(second.output);
    EXPECT_EQ(read_file(second.output), lines(WAITING + ASK + DONE));
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "EN1");
}

// Two versions double-clicked together, from two folders: they take turns on the user's own
// folder, so that each finds what the other left; without it, each writes only a new file of its
// own beside the game's. Whichever way, a run that says it is done has put its own translation in
// the game, whole, the English stays in a file the tool kept, and nothing is left beside the game.
TEST_F(RunLockTest, RunsFromTwoFoldersAtOnceNeverMixTheirBytes) {
    const std::string english(4 << 20, 'e');
    const fs::path game = make_game("E:\\Quorlan Games", english);
    const std::string version_a(3 << 20, 'a');
    const std::string version_b(5 << 20, 'b');
    place_program("D:\\A", version_a);
    const fs::path folder_a = program_folder;
    const Launch launch_a = launch_with("");
    place_program("D:\\B", version_b);
    const fs::path folder_b = program_folder;
    // place_program takes the programs away from A: both folders keep a copy.
    fs::copy_file(program_file, folder_a / program_file.filename());
    fs::copy_file(restore_file, folder_a / restore_file.filename());
    write_file(folder_a / "LocalizedText_en_us.bin", version_a);
    const Launch launch_b = launch_with("");
    Launch from_a = launch_b;
    from_a.argv = launch_a.argv;
    if (!under_wine()) {
        from_a.argv = {text_of(folder_a / program_file.filename())};
    } else {
        from_a.argv.back() = "D:\\A\\" + program_file.filename().string();
    }

    const int rounds = under_wine() ? 3 : 15;
    for (bool shared_folder : {true, false}) {
        // Without the user's own folder of the tool, where a file stands in its way.
        const fs::path user = user_folder();
        fs::remove_all(user);
        if (!shared_folder) {
            write_file(user, "in the way");
        }
        const std::vector<std::string> environment = link_drives(false);
        int done_in_all_rounds = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::string what = std::string(shared_folder ? "sharing" : "without") +
                                     " the user's folder, round " + std::to_string(round);
            write_file(game, english);
            for (const fs::path& folder : {folder_a, folder_b}) {
                fs::remove(folder / "OuO_bkup.bin");
                fs::remove(folder / "OuO_installed.txt");
            }
            if (shared_folder) {
                fs::remove_all(user);
            }
            Launch a = from_a;
            Launch b = launch_b;
            a.env = b.env = environment;
            const fs::path out_a = root / "a.out";
            const fs::path out_b = root / "b.out";
            const Started started_a{start_program(a, text_of(out_a)), out_a};
            const Started started_b{start_program(b, text_of(out_b)), out_b};
            int done = 0;
            std::string failures;
            for (const Started& started : {started_a, started_b}) {
                const int status = wait_for(started);
                const std::string said = read_file(started.output);
                if (status == 0) {
                    EXPECT_TRUE(said == lines(DONE) || said == lines(USER_WAITING + DONE))
                        << what << ": " << said;
                    ++done;
                    continue;
                }
                // Under Wine a replacing rename leaves a moment without the game's file, and a
                // file open in one run refuses the other's rename: a run that meets either stops
                // and says why. Linux has neither, and with the shared folder the runs take
                // turns, so only this mode under Wine may see it, and it may stop both runs.
                EXPECT_TRUE(!shared_folder && under_wine()) << what << ": " << said;
                EXPECT_EQ(status, 1) << what << ": " << said;
                EXPECT_EQ(said.rfind("錯誤：", 0), 0u) << what << ": " << said;
                failures += said;
            }
            done_in_all_rounds += done;
            const std::string now = read_file(game);
            EXPECT_TRUE(now == version_a || now == version_b || (done == 0 && now == english))
                << what << ": the game holds " << now.size() << " bytes; " << failures;
            EXPECT_TRUE(now == english || read_file(folder_a / "OuO_bkup.bin") == english ||
                        read_file(folder_b / "OuO_bkup.bin") == english)
                << what << ": the English is in no backup";
            EXPECT_TRUE(partial_files().empty()) << what;
        }
        // Every run succeeds, but in the one mode where a run may stop and say why (above); there
        // most do (measured: about one run in eight stops), and at least half are asked for.
        if (!shared_folder && under_wine()) {
            EXPECT_GE(done_in_all_rounds, rounds) << "without";
        } else {
            EXPECT_EQ(done_in_all_rounds, 2 * rounds) << (shared_folder ? "sharing" : "without");
        }
    }
}

}  // namespace
