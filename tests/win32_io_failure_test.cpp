// Every I/O failure leaves the files whole, on Windows: the host's Win32 file calls fail one at a
// time through its test seam, for every call of a swap, from three starting states.
#include <windows.h>

#include <map>
#include <stdexcept>

#include "host/win32_helpers.hpp"
#include "starting_states.hpp"
#include "support.hpp"
#include "text_swap.hpp"

namespace {

class Win32IoFailureTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        program = root / "Tools";
        install = root / "Quorlan Games";
        game = install / GAME_DATA_FOLDER / GAME_FILE_NAME;
        backup = program / "OuO_bkup.bin";
        write_file(program / "LocalizedText_en_us.bin", "new text");
    }

    void TearDown() override {
        host::inject_call_failures(0, 0, 0);
        TempFolderTest::TearDown();
    }

    void start_from(const StartingState& state) {
        write_file(game, state.game);
        fs::remove(backup);
        if (state.backup != "<missing>") {
            write_file(backup, state.backup);
        }
    }

    // The swap with the `n`th file call failing (none for 0); the report, or "" on success.
    std::string swap_failing(unsigned long n, DWORD error = ERROR_IO_DEVICE) {
        host::inject_call_failures(n, 1, error);
        try {
            replace_the_bin(text_of(install), text_of(program));
            return "";
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
    }

    size_t partial_files() const {
        size_t found = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            found += entry.path().filename().string().find(".ouo-partial") != std::string::npos;
        }
        return found;
    }

    fs::path program;
    fs::path install;
    fs::path game;
    fs::path backup;
};

TEST_F(Win32IoFailureTest, NoSingleFailureCostsAFile) {
    for (const StartingState* state : {&FIRST_RUN, &AFTER_AN_UPDATE, &SECOND_RUN}) {
        start_from(*state);
        ASSERT_EQ(swap_failing(0), "") << state->name;
        const unsigned long calls = host::file_calls_counted();
        ASSERT_GT(calls, 10u);
        int failed_runs = 0;
        for (unsigned long n = 1; n <= calls; ++n) {
            start_from(*state);
            const std::string report = swap_failing(n);
            const std::string what =
                std::string(state->name) + ", failing call " + std::to_string(n) + ": " + report;
            const std::string game_now = read_file(game);
            const std::string backup_now = read_file(backup);
            EXPECT_TRUE(game_now == state->game || game_now == state->game_after) << what;
            EXPECT_TRUE(backup_now == state->backup || backup_now == state->backup_after) << what;
            EXPECT_EQ(partial_files(), 0u) << what;
            if (report.empty()) {
                EXPECT_EQ(game_now, state->game_after) << what;
                EXPECT_EQ(backup_now, state->backup_after) << what;
            } else {
                ++failed_runs;
                EXPECT_NE(report.find(".bin: "), std::string::npos) << what;
            }
        }
        std::cout << state->name << ": " << calls << " failure points, " << failed_runs
                  << " runs failed, " << calls - failed_runs << " succeeded in spite of it\n";
    }
}

// A scanner that holds the freshly unpacked replacement makes the comparison's open fail. On a
// second run, answering "different" then would put the replacement over the kept original.
TEST_F(Win32IoFailureTest, ASecondRunThatCannotCompareKeepsTheOriginal) {
    for (const char* call : {"CreateFileW", "GetFileInformationByHandle", "ReadFile"}) {
        start_from(SECOND_RUN);
        host::inject_call_failures(1, 1, ERROR_SHARING_VIOLATION, call);
        EXPECT_THROW(replace_the_bin(text_of(install), text_of(program)), std::runtime_error)
            << call;
        EXPECT_EQ(read_file(backup), "original") << call;
        EXPECT_EQ(read_file(game), "new text") << call;
    }
}

}  // namespace
