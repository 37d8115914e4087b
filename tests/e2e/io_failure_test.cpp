// Every I/O failure leaves the files whole, and the next run right: the Linux program runs with an
// interposed library (fail_nth_call) that fails its Nth file-system call, or makes its Nth read
// end early, for every N from the first call of the run to the last, from four starting states,
// with the kernel's copy and with its fallback. Each failure that the run survives must be one
// that it may survive; after each, a clean run must leave what a run that met no failure leaves.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "formats/fingerprint.hpp"
#include "formats/record_text.hpp"
#include "said.hpp"
#include "sandbox.hpp"
#include "starting_states.hpp"

namespace {

const std::string GAME = "D:\\Quorlan Games";
const std::string DATA_FILE =
    "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData\\LocalizedText_en_us.bin";

// The game's file keeps these across every swap.
const fs::perms GAME_MODE = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

struct Injection {
    unsigned long fail_at = 0;
    std::string only;  // count only the calls of this function
    bool no_copy_range = false;
    bool early = false;  // reads end early instead of failing
};

struct Result {
    Outcome outcome;
    unsigned long calls = 0;
    std::string failed_call;
    std::string failed_path;
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The failures that a run may survive, and why. Any other must end the run with exit status 1.
// `user_data`: the folder of the user's data, which holds the user's own folder of the tool.
bool may_survive(const Result& result, bool early, const std::string& user_data) {
    const std::string& call = result.failed_call;
    const std::string& path = result.failed_path;
    // The user's own folder of the tool, its lock, its record and its copies of the originals:
    // without them the run goes on with the folder's backup and record alone, and the backup
    // keeps what the tool cannot tell.
    if (path.rfind(user_data, 0) == 0 ||
        ((call == "stat" || call == "mkdir") && user_data.rfind(path, 0) == 0)) {
        return true;
    }
    if (early) {
        // The kernel's copy that stops short: the plain copy goes on from there.
        return call == "copy_file_range";
    }
    // A look at a drive, or at the list of a prefix's drives: "cannot look" is an answer (no
    // drive there, or each letter looked at), and the prompt asks for what the search missed.
    if ((call == "stat" || call == "opendir") && path.find("/dosdevices") != std::string::npos) {
        return true;
    }
    // Clearing what a killed run left beside a file: usually nothing is there, and the new file
    // of this run has a name of its own. (The list of the folder, and each leftover held a moment
    // and removed.)
    if (call == "opendir" ||
        ((call == "unlink" || call == "flock") && path.find(".ouo-partial") != std::string::npos)) {
        return call != "flock" || ends_with(path, "(read-only)");
    }
    // Closing a file that nothing was written through: one that was read, the file to be
    // replaced, which the write test opens for writing only to see that it may, or the second
    // hold on a new file after it took its place. Everything is written into a new file, whose
    // own close is checked.
    return call == "close" &&
           (ends_with(path, "(read-only)") || path.find(".ouo-partial") == std::string::npos);
}

class IoFailureTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (under_wine() || std::getenv("OUO_FAULT_LIBRARY") == nullptr) {
            GTEST_SKIP() << "the interposed library serves the Linux program";
        }
        game = game_file(GAME);
    }

    void start_from(const StartingState& state) {
        fs::remove(record());
        if (!state.installed_before.empty()) {
            write_file(record(), record_of(state.installed_before));
        }
        write_file(game, state.game);
        fs::permissions(game, GAME_MODE, fs::perm_options::replace);
        if (getuid() == 0) {
            lchown(game.c_str(), NOBODY, NOBODY);
        }
        fs::remove(backup());
        if (state.backup != "<missing>") {
            write_file(backup(), state.backup);
        }
        write_file(program_folder / "LocalizedText_en_us.bin", "new text");
        fs::remove_all(user_folder().parent_path());
        for (const fs::directory_entry& entry : fs::directory_iterator(program_folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("OuO_bkup.", 0) == 0 && name != "OuO_bkup.bin") {
                fs::remove(entry.path());  // what an earlier case kept aside
            }
        }
        record_before = read_file(record());
    }

    // The record that a run installing `text` writes, made once by a real run.
    std::string record_of(const std::string& text) {
        static std::map<std::string, std::string> made;
        if (made.count(text) == 0) {
            write_file(game, "original");
            fs::remove(backup());
            write_file(program_folder / "LocalizedText_en_us.bin", text);
            EXPECT_EQ(run(GAME + "\n").status, 0);
            made[text] = read_file(record());
        }
        return made[text];
    }

    Result run_failing(const Injection& injection) {
        // The typed path lets a run go on whose search lost a probe to the failure.
        Launch launch = launch_with(GAME + "\n");
        const std::string log = text_of(root / "calls.log");
        launch.env = {"LD_PRELOAD=" + std::string(std::getenv("OUO_FAULT_LIBRARY")),
                      "OUO_FAIL_AT=" + std::to_string(injection.fail_at), "OUO_CALL_LOG=" + log,
                      std::string("OUO_NO_COPY_RANGE=") + (injection.no_copy_range ? "1" : "0"),
                      std::string("OUO_FAIL_MODE=") + (injection.early ? "early" : "fail")};
        if (!injection.only.empty()) {
            launch.env.push_back("OUO_FAIL_ONLY=" + injection.only);
        }
        Result result{run(launch), 0, "", ""};
        std::istringstream said(read_file(log));
        said >> result.calls >> result.failed_call;
        said.ignore(1);
        std::getline(said, result.failed_path);
        return result;
    }

    fs::path backup() const { return program_folder / "OuO_bkup.bin"; }
    fs::path record() const { return program_folder / "OuO_installed.txt"; }

    // A game's file that the run replaced has its mode and owner still.
    void check_game_kept_its_mode_and_owner(const std::string& what) {
        EXPECT_EQ(fs::status(game).permissions(), GAME_MODE) << what;
        struct stat status {};
        ASSERT_EQ(stat(game.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, getuid() == 0 ? NOBODY : getuid()) << what;
    }

    // The files after one run that met one fault: whole, old or new, never a mix; a success is a
    // whole swap, with a fault it may survive.
    void check_files_after(const StartingState& state, const Result& result, bool early,
                           const std::string& what) {
        const std::string game_now = read_file(game);
        const std::string backup_now = read_file(backup());
        EXPECT_TRUE(game_now == state.game || game_now == state.game_after)
            << what << ": the game's file holds \"" << game_now << "\"";
        EXPECT_TRUE(backup_now == state.backup || backup_now == state.backup_after)
            << what << ": the backup holds \"" << backup_now << "\"";
        EXPECT_TRUE(partial_files().empty()) << what << ": a partial file was left";
        if (result.outcome.status == 0) {
            EXPECT_TRUE(ends_with(result.outcome.out, DONE)) << what;
            EXPECT_EQ(game_now, state.game_after) << what << ": success without the swap";
            EXPECT_EQ(backup_now, state.backup_after) << what << ": success without the backup";
            EXPECT_TRUE(result.failed_call.empty() || result.failed_call == "-" ||
                        may_survive(result, early, text_of(user_folder().parent_path())))
                << what << ": the run succeeded although " << result.failed_call << " of "
                << result.failed_path << " failed";
            if (game_now != state.game) {
                check_game_kept_its_mode_and_owner(what);
            }
        } else {
            EXPECT_EQ(result.outcome.status, 1) << what << ": " << result.outcome.err;
            EXPECT_EQ(result.outcome.out.find("完成嘍OuO"), std::string::npos) << what;
            EXPECT_EQ(result.outcome.err.rfind("錯誤：", 0), 0u) << what;
            // The path ends at its reason, on its line or on the next.
            const size_t reason =
                std::min(result.outcome.err.find(": "), result.outcome.err.find_first_of("\r\n"));
            const std::string named = result.outcome.err.substr(0, reason);
            // (Finding the program's own file has no path of its own to name.)
            EXPECT_TRUE(reason != std::string::npos &&
                        (named.find_first_of("/\\") != std::string::npos ||
                         named == "錯誤：這個程式自己的檔案"))
                << what << ": the report names no path: " << result.outcome.err;
            // Nothing installed, nothing recorded: the record names no file that is not in the
            // game.
            if (game_now == state.game) {
                EXPECT_EQ(formats::parse_record(read_file(record())),
                          formats::parse_record(record_before))
                    << what << ": the record names what was never installed";
            } else {
                // Installed after all, though the run failed after it: the report says so, and
                // the record must know it, or the next run would take it for the original.
                EXPECT_NE(result.outcome.err.find(REPLACED_NOT_YET_ON_DISK), std::string::npos)
                    << what << ": " << result.outcome.err;
                formats::Fingerprinting installed;
                installed.add(game_now.data(), game_now.size());
                const std::vector<formats::Fingerprint> listed =
                    formats::parse_record(read_file(record()));
                EXPECT_NE(std::find(listed.begin(), listed.end(), installed.result()), listed.end())
                    << what << ": the record does not name what is in the game";
            }
        }
    }

    // A clean run after the one that met the fault, with a newer version of the translation,
    // decides as if nothing had gone wrong: the backup keeps the game's own text.
    void check_next_run(const StartingState& state, const std::string& what) {
        write_file(program_folder / "LocalizedText_en_us.bin", "newer text");
        const Result clean = run_failing({});
        EXPECT_EQ(clean.outcome.status, 0) << what << ", then a clean run: " << clean.outcome.err;
        EXPECT_EQ(read_file(game), "newer text") << what << ", then a clean run";
        EXPECT_EQ(read_file(backup()), state.backup_after) << what << ", then a clean run";
        check_game_kept_its_mode_and_owner(what + ", then a clean run");
    }

    fs::path game;
    std::string record_before;  // the record as the run starts
};

struct SweepCase {
    const char* name;
    const StartingState* state;
    bool no_copy_range;
    bool early;
};

void PrintTo(const SweepCase& c, std::ostream* out) {
    *out << c.name;
}

class IoFailureSweepTest : public IoFailureTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(IoFailureSweepTest, NoSingleFaultCostsAFileOrTheNextRun) {
    const SweepCase& c = GetParam();
    start_from(*c.state);
    const Result whole = run_failing({0, "", c.no_copy_range, c.early});
    ASSERT_EQ(whole.outcome.status, 0) << whole.outcome.err;
    check_files_after(*c.state, whole, c.early, "with no fault");
    ASSERT_GT(whole.calls, c.early ? 2u : 10u);

    std::map<std::string, int> met;
    int failed_runs = 0;
    for (unsigned long n = 1; n <= whole.calls; ++n) {
        start_from(*c.state);
        const Result result = run_failing({n, "", c.no_copy_range, c.early});
        ASSERT_NE(result.failed_call, "-") << "call " << n << " of " << whole.calls;
        ++met[result.failed_call];
        failed_runs += result.outcome.status != 0;
        const std::string what = "call " + std::to_string(n) + " (" + result.failed_call + " " +
                                 result.failed_path + ")";
        check_files_after(*c.state, result, c.early, what);
        if (c.early && may_survive(result, c.early, text_of(user_folder().parent_path()))) {
            EXPECT_EQ(result.outcome.status, 0) << what << ": the plain copy should have gone on";
        }
        check_next_run(*c.state, what);
    }
    std::ostringstream summary;
    for (const auto& [call, times] : met) {
        summary << " " << call << " x" << times;
    }
    std::cout << c.state->name << (c.no_copy_range ? ", fallback copy" : "")
              << (c.early ? ", reads ending early" : "") << ": " << whole.calls << " fault points, "
              << failed_runs << " runs failed, " << whole.calls - failed_runs
              << " succeeded in spite of it;" << summary.str() << "\n";
}

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    static const std::pair<const char*, const StartingState*> states[] = {
        {"FirstRun", &FIRST_RUN},
        {"AfterAnUpdate", &AFTER_AN_UPDATE},
        {"SecondRun", &SECOND_RUN},
        {"NewVersion", &NEW_VERSION}};
    static std::vector<std::string> names;
    names.reserve(16);
    for (const auto& [name, state] : states) {
        for (bool early : {false, true}) {
            for (bool fallback : {false, true}) {
                names.push_back(std::string(name) + (fallback ? "FallbackCopy" : "") +
                                (early ? "EndingEarly" : ""));
                cases.push_back({names.back().c_str(), state, fallback, early});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, IoFailureSweepTest, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             return info.param.name;
                         });

// On a second run the game's file already holds the replacement and the backup the original. A
// comparison that cannot read must stop the run: answering "different" would copy the
// replacement over the only copy of the original. (No record, as after an older version of the
// tool: the comparison alone tells.)
TEST_F(IoFailureTest, ASecondRunThatCannotCompareKeepsTheOriginal) {
    StartingState after_an_older_tool = SECOND_RUN;
    after_an_older_tool.installed_before = "";
    // The calls of the comparison, after those of the replacement's fingerprint.
    const std::pair<const char*, unsigned long> comparison_calls[] = {
        {"fstat", 2}, {"fstat", 3}, {"read", 3}, {"read", 4}};
    for (const auto& [call, n] : comparison_calls) {
        start_from(after_an_older_tool);
        const Result result = run_failing({n, call, false, false});
        const std::string what = call + std::string(" ") + std::to_string(n);
        EXPECT_EQ(result.outcome.status, 1) << what;
        EXPECT_TRUE(result.outcome.err.find(".bin: ") != std::string::npos ||
                    result.outcome.err.find(".bin" + lines("\n")) != std::string::npos)
            << what << ": " << result.outcome.err;
        EXPECT_EQ(read_file(backup()), "original") << what;
        EXPECT_EQ(read_file(game), "new text") << what;
    }
}

// What a killed run left beside each file, longer than what comes now, and its removal refused:
// it stays, the run's own new files have names of their own, and no file takes a byte of it.
TEST_F(IoFailureTest, ALeftoverThatCannotBeClearedStaysOutOfTheWay) {
    const std::string leftover(100, 'L');
    // In the order the run clears them: the backup's, the game file's, the record's.
    const fs::path partials[] = {program_folder / ".OuO_bkup.bin.ouo-partial",
                                 game.parent_path() / ".LocalizedText_en_us.bin.ouo-partial",
                                 program_folder / ".OuO_installed.txt.ouo-partial"};
    for (unsigned long n = 1; n <= 3; ++n) {
        start_from(FIRST_RUN);
        for (const fs::path& partial : partials) {
            write_file(partial, leftover);
        }
        const Result result = run_failing({n, "unlink", false, false});
        EXPECT_EQ(result.failed_path, text_of(partials[n - 1])) << n;
        EXPECT_EQ(result.outcome.status, 0) << n << ": " << result.outcome.err;
        EXPECT_EQ(read_file(partials[n - 1]), leftover) << n;
        EXPECT_EQ(read_file(game), "new text") << n;
        EXPECT_EQ(read_file(backup()), "original") << n;
        EXPECT_EQ(read_file(record()).find('L'), std::string::npos) << n;
        for (const fs::path& partial : partials) {
            fs::remove(partial);
        }
    }
}

struct DiskFullCase {
    const char* name;
    size_t game_size;
    size_t replacement_size;
    std::string named_in_report;
};

class DiskFullTest : public IoFailureTest,
                     public ::testing::WithParamInterface<std::tuple<DiskFullCase, bool>> {};

// The disk fills up in the middle of a copy, the kernel's or its fallback: the copy fails with the
// disk's reason, the game's file is as it was, and the backup whole.
TEST_P(DiskFullTest, LeavesEveryFileAsItWas) {
    const auto& [c, fallback] = GetParam();
    const std::string game_bytes(c.game_size, 'g');
    const std::string replacement(c.replacement_size, 'r');
    const fs::path game_path = make_game(GAME, game_bytes);
    place_program("D:\\Tools", replacement);
    // An older backup, which the run keeps aside for the new one: it must stay as it is.
    const std::string older(100, 'o');
    write_file(backup(), older);

    Launch launch = launch_with(GAME + "\n");
    launch.file_size_limit = 1 << 20;
    launch.env = {"LD_PRELOAD=" + std::string(std::getenv("OUO_FAULT_LIBRARY")),
                  std::string("OUO_NO_COPY_RANGE=") + (fallback ? "1" : "0")};
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.find(report(shown(c.named_in_report), "File too large")), 0u)
        << outcome.err;
    EXPECT_TRUE(read_file(game_path) == game_bytes) << "the game's file changed";
    // The older backup as it was, or kept aside for a whole new one.
    const std::string backup_now = read_file(backup());
    const std::string kept = read_file(program_folder / "OuO_bkup.1.bin");
    EXPECT_TRUE((backup_now == older && kept == "<missing>") ||
                (backup_now == game_bytes && kept == older))
        << "the backup holds " << backup_now.size() << " bytes";
    EXPECT_TRUE(partial_files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    OneMiBLimit, DiskFullTest,
    ::testing::Combine(::testing::Values(DiskFullCase{"WhileWritingTheBackup", 3 << 20, 1000,
                                                      "D:\\Tools\\OuO_bkup.bin"},
                                         DiskFullCase{"WhileWritingTheGameFile", 1000, 3 << 20,
                                                      GAME + DATA_FILE}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<DiskFullCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "FallbackCopy" : "");
    });

}  // namespace
