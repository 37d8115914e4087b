// The restore program and the run lock, end to end: the way back to the game's own text, and
// runs started together that take turns.
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"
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

// The English travels with the player: whatever became of the older tool folders, the restore
// from the folder in use puts it back. Each step: "<folder>:<text>" unpacks that version into
// D:\<folder> and installs it; "game:<text>" is the game updating its file; "delete:<folder>"
// deletes a tool folder, "delete:user" the user's folder of the tool, "delete:backup" the backup
// of the last folder.
struct Journey {
    const char* name;
    std::vector<std::string> steps;
    const char* english;       // the game's file after the restore from the last folder
    bool from_the_users_copy;  // the restore says that it took the user's copy
};

struct JourneyTest : SandboxTest, ::testing::WithParamInterface<Journey> {};

void PrintTo(const Journey& journey, std::ostream* out) {
    *out << journey.name;
}

TEST_P(JourneyTest, TheRestoreFromTheFolderInUseBringsTheEnglishBack) {
    const Journey& journey = GetParam();
    const fs::path game = make_game("E:\\Quorlan Games", "EN1");
    for (const std::string& step : journey.steps) {
        const std::string where = step.substr(0, step.find(':'));
        const std::string what = step.substr(step.find(':') + 1);
        if (where == "game") {
            write_file(game, what);
        } else if (step == "delete:user") {
            fs::remove_all(user_folder());
        } else if (step == "delete:backup") {
            fs::remove(program_folder / "OuO_bkup.bin");
        } else if (where == "delete") {
            fs::remove_all(folder_of("D:\\" + what));
        } else {
            place_program("D:\\" + where, what);
            const Outcome installed = run();
            ASSERT_EQ(installed.out, lines(DONE)) << step << ": " << installed.err;
        }
    }
    const Outcome restored = run_restore();
    EXPECT_EQ(restored.status, 0) << restored.err;
    const std::string from =
        journey.from_the_users_copy
            ? after_path(RESTORED_FROM, "", users_copy_of(journey.english)) + "\n"
            : "";
    EXPECT_EQ(restored.out, lines(from + RESTORED)) << restored.err;
    EXPECT_EQ(read_file(game), journey.english);
    // The user's folder keeps the game's own texts alone.
    if (fs::exists(user_folder() / "originals")) {
        for (const fs::path& copy : fs::directory_iterator(user_folder() / "originals")) {
            EXPECT_TRUE(copy.filename() == "index.txt" || read_file(copy).rfind("EN", 0) == 0)
                << copy;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seasons, JourneyTest,
    ::testing::Values(
        Journey{"TheFirstFolderStillThere", {"A:ZH1", "B:ZH2"}, "EN1", false},
        Journey{
            "TheFirstFolderDeletedAfterTheNewOneRan", {"A:ZH1", "B:ZH2", "delete:A"}, "EN1", false},
        Journey{"TheFirstFolderDeletedBeforeTheNewOneRan",
                {"A:ZH1", "delete:A", "B:ZH2"},
                "EN1",
                false},
        Journey{"AGameUpdateBetweenTheTwo", {"A:ZH1", "game:EN2", "B:ZH2"}, "EN2", false},
        Journey{"AChainOfThreeVersions",
                {"A:ZH1", "B:ZH2", "delete:A", "C:ZH3", "delete:B"},
                "EN1",
                false},
        Journey{"TheUsersFolderDeleted", {"A:ZH1", "B:ZH2", "delete:user"}, "EN1", false},
        Journey{
            "OnlyTheUsersCopyLeft", {"A:ZH1", "B:ZH2", "delete:A", "delete:backup"}, "EN1", true}),
    [](const ::testing::TestParamInfo<Journey>& info) { return info.param.name; });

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
