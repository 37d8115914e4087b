// Every I/O failure leaves the files whole: the Linux program runs with an interposed library
// (fail_nth_call) that fails its Nth file-system call, for every N from the first call of the run
// to the last, from three starting states, with the kernel's copy and with its fallback.
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "../starting_states.hpp"
#include "sandbox.hpp"

namespace {

const std::string GAME = "D:\\Quorlan Games";
const std::string DONE = "完成嘍OuO\n";

struct Injection {
    unsigned long fail_at = 0;
    std::string only;  // count only the calls of this function
    bool no_copy_range = false;
};

struct Result {
    Outcome outcome;
    unsigned long calls = 0;
    std::string failed_call;
};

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
        write_file(game, state.game);
        fs::remove(backup());
        if (state.backup != "<missing>") {
            write_file(backup(), state.backup);
        }
    }

    Result run_failing(const Injection& injection) {
        // The typed path lets a run go on whose search lost a probe to the failure.
        Launch launch = launch_with(GAME + "\n");
        const std::string log = text_of(root / "calls.log");
        launch.env = {"LD_PRELOAD=" + std::string(std::getenv("OUO_FAULT_LIBRARY")),
                      "OUO_FAIL_AT=" + std::to_string(injection.fail_at), "OUO_CALL_LOG=" + log,
                      std::string("OUO_NO_COPY_RANGE=") + (injection.no_copy_range ? "1" : "0")};
        if (!injection.only.empty()) {
            launch.env.push_back("OUO_FAIL_ONLY=" + injection.only);
        }
        Result result{run(launch), 0, ""};
        std::istringstream said(read_file(log));
        said >> result.calls >> result.failed_call;
        return result;
    }

    fs::path backup() const { return program_folder / "OuO_bkup.bin"; }

    // Every partial file below the case's folder.
    std::set<fs::path> partial_files() const {
        std::set<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().filename().string().find(".ouo-partial") != std::string::npos) {
                found.insert(entry.path());
            }
        }
        return found;
    }

    // The files after one run that had one failure: whole, old or new, never a mix.
    void check_files_after(const StartingState& state, const Result& result,
                           const std::string& what) {
        const std::string game_now = read_file(game);
        const std::string backup_now = read_file(backup());
        EXPECT_TRUE(game_now == state.game || game_now == state.game_after)
            << what << ": the game's file holds \"" << game_now << "\"";
        EXPECT_TRUE(backup_now == state.backup || backup_now == state.backup_after)
            << what << ": the backup holds \"" << backup_now << "\"";
        EXPECT_TRUE(partial_files().empty()) << what << ": a partial file was left";
        if (result.outcome.status == 0) {
            EXPECT_EQ(result.outcome.out.substr(result.outcome.out.size() - DONE.size()), DONE)
                << what;
            EXPECT_EQ(game_now, state.game_after) << what << ": success without the swap";
            EXPECT_EQ(backup_now, state.backup_after) << what << ": success without the backup";
        } else {
            EXPECT_EQ(result.outcome.status, 1) << what << ": " << result.outcome.err;
            EXPECT_EQ(result.outcome.out.find("完成嘍OuO"), std::string::npos) << what;
            EXPECT_EQ(result.outcome.err.rfind("錯誤：", 0), 0u) << what;
            const bool names_a_path =
                result.outcome.err.find(".bin: ") != std::string::npos ||
                result.outcome.err.find("/proc/self/exe: ") != std::string::npos;
            EXPECT_TRUE(names_a_path) << what << ": " << result.outcome.err;
        }
    }

    fs::path game;
};

struct SweepCase {
    const char* name;
    const StartingState* state;
    bool no_copy_range;
};

void PrintTo(const SweepCase& c, std::ostream* out) {
    *out << c.name;
}

class IoFailureSweepTest : public IoFailureTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(IoFailureSweepTest, NoSingleFailureCostsAFile) {
    const SweepCase& c = GetParam();
    start_from(*c.state);
    const Result whole = run_failing({0, "", c.no_copy_range});
    ASSERT_EQ(whole.outcome.status, 0) << whole.outcome.err;
    check_files_after(*c.state, whole, "with no failure");
    ASSERT_GT(whole.calls, 10u);

    std::map<std::string, int> failed_calls;
    int failed_runs = 0;
    for (unsigned long n = 1; n <= whole.calls; ++n) {
        start_from(*c.state);
        const Result result = run_failing({n, "", c.no_copy_range});
        ASSERT_NE(result.failed_call, "-") << "call " << n << " of " << whole.calls;
        ++failed_calls[result.failed_call];
        failed_runs += result.outcome.status != 0;
        check_files_after(*c.state, result,
                          "failing call " + std::to_string(n) + " (" + result.failed_call + ")");
    }
    std::ostringstream summary;
    for (const auto& [call, times] : failed_calls) {
        summary << " " << call << " x" << times;
    }
    std::cout << c.state->name << (c.no_copy_range ? ", fallback copy" : "") << ": " << whole.calls
              << " failure points, " << failed_runs << " runs failed, " << whole.calls - failed_runs
              << " succeeded in spite of it;" << summary.str() << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, IoFailureSweepTest,
    ::testing::Values(SweepCase{"FirstRun", &FIRST_RUN, false},
                      SweepCase{"AfterAnUpdate", &AFTER_AN_UPDATE, false},
                      SweepCase{"SecondRun", &SECOND_RUN, false},
                      SweepCase{"FirstRunFallbackCopy", &FIRST_RUN, true},
                      SweepCase{"AfterAnUpdateFallbackCopy", &AFTER_AN_UPDATE, true},
                      SweepCase{"SecondRunFallbackCopy", &SECOND_RUN, true}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

// On a second run the game's file already holds the replacement and the backup the original. A
// comparison that cannot read must stop the run: answering "different" would copy the
// replacement over the only copy of the original.
TEST_F(IoFailureTest, ASecondRunThatCannotCompareKeepsTheOriginal) {
    for (const char* call : {"open", "fstat", "read"}) {
        start_from(SECOND_RUN);
        const Result result = run_failing({1, call, false});
        EXPECT_EQ(result.outcome.status, 1) << call;
        EXPECT_NE(result.outcome.err.find("GamePlayData\\LocalizedText_en_us.bin: "),
                  std::string::npos)
            << call << ": " << result.outcome.err;
        EXPECT_EQ(read_file(backup()), "original") << call;
        EXPECT_EQ(read_file(game), "new text") << call;
    }
}

}  // namespace
