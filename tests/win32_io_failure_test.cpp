// Every I/O fault leaves the files whole, and the next run right, on Windows: the host's Win32
// file calls fail, end early or write short, one at a time through its test seam, for every call
// of a swap, from four starting states. Each fault a run survives must be one it may survive.
#include <windows.h>

#include <map>
#include <stdexcept>

#include "host/win32_seam.hpp"
#include "places.hpp"
#include "starting_states.hpp"
#include "text_swap.hpp"

namespace {

using host::seam::Fault;

// The attributes the game's file keeps across every swap.
const DWORD GAME_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

bool starts_with(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The faults a run may survive, and why. Any other must make the swap throw.
bool may_survive(Fault fault, const std::string& call, const std::string& detail) {
    switch (fault) {
        case Fault::ShortWrite:
            return true;  // the rest is written after it
        case Fault::EndEarly:
            return false;  // a file that ends before its size is no whole copy
        case Fault::Fail:
            break;
    }
    // A look: "cannot look" is an answer, and the warning it brings only informs.
    if (call == "GetFileAttributesW") {
        return starts_with(detail, "look ");
    }
    // Clearing what a killed run left: usually nothing is there, and the new file is created only
    // where nothing is.
    if (call == "DeleteFileW") {
        return ends_with(detail, ".ouo-partial");
    }
    // Closing a handle that nothing was written through; everything is written into a partial.
    if (call == "CloseHandle") {
        return !ends_with(detail, ".ouo-partial");
    }
    // Without the final path of a link, the path as given still names the file; without the
    // 128-bit file ID, the 64-bit index does on the file systems that lack it.
    return call == "GetFinalPathNameByHandleW" || call == "GetFileInformationByHandleEx";
}

class Win32IoFailureTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        program = root / "Tools";
        install = root / "Quorlan Games";
        game = install / GAME_DATA_FOLDER / GAME_FILE_NAME;
        backup = program / "OuO_bkup.bin";
        record = program / "OuO_installed.txt";
    }

    void TearDown() override {
        host::seam::inject(0, 0, Fault::Fail);
        TempFolderTest::TearDown();
    }

    void start_from(const StartingState& state) {
        fs::remove(record);
        if (!state.installed_before.empty()) {
            write_file(record, record_of(state.installed_before));
        }
        SetFileAttributesW(game.c_str(), FILE_ATTRIBUTE_NORMAL);
        write_file(game, state.game);
        SetFileAttributesW(game.c_str(), GAME_ATTRIBUTES);
        fs::remove(backup);
        if (state.backup != "<missing>") {
            write_file(backup, state.backup);
        }
        write_file(program / "LocalizedText_en_us.bin", "new text");
    }

    // The record that a swap installing `text` writes, made once by a real swap.
    std::string record_of(const std::string& text) {
        static std::map<std::string, std::string> made;
        if (made.count(text) == 0) {
            write_file(game, "original");
            fs::remove(backup);
            write_file(program / "LocalizedText_en_us.bin", text);
            swap_with(0, Fault::Fail);
            made[text] = read_file(record);
        }
        return made[text];
    }

    // The swap with the `n`th counted call meeting the fault (none for 0); the report, or "" on
    // success.
    std::string swap_with(unsigned long n, Fault fault) {
        const char* only = fault == Fault::EndEarly     ? "ReadFile"
                           : fault == Fault::ShortWrite ? "WriteFile"
                                                        : nullptr;
        host::seam::inject(n, 1, fault, ERROR_IO_DEVICE, only);
        try {
            replace_the_bin(place_of(install), text_of(program));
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

    void check_success(const std::string& game_after, const std::string& backup_after,
                       const std::string& what) {
        EXPECT_EQ(read_file(game), game_after) << what;
        EXPECT_EQ(read_file(backup), backup_after) << what;
        EXPECT_EQ(GetFileAttributesW(game.c_str()), GAME_ATTRIBUTES) << what;
    }

    fs::path program;
    fs::path install;
    fs::path game;
    fs::path backup;
    fs::path record;
};

TEST_F(Win32IoFailureTest, NoSingleFaultCostsAFileOrTheNextRun) {
    const std::pair<Fault, const char*> faults[] = {
        {Fault::Fail, "failing"}, {Fault::EndEarly, "ending early"}, {Fault::ShortWrite, "short"}};
    for (const StartingState* state : {&FIRST_RUN, &AFTER_AN_UPDATE, &SECOND_RUN, &NEW_VERSION}) {
        for (const auto& [fault, fault_name] : faults) {
            start_from(*state);
            ASSERT_EQ(swap_with(0, fault), "") << state->name;
            check_success(state->game_after, state->backup_after, "with no fault");
            const unsigned long calls = host::seam::calls_counted();
            ASSERT_GE(calls, fault == Fault::Fail ? 10u : 1u);
            int failed_runs = 0;
            for (unsigned long n = 1; n <= calls; ++n) {
                start_from(*state);
                const std::string report = swap_with(n, fault);
                const std::string call = host::seam::faulted_call();
                const std::string detail = host::seam::faulted_detail();
                const std::string what = std::string(state->name) + ", " + fault_name + " call " +
                                         std::to_string(n) + " (" + call + " " + detail +
                                         "): " + report;
                const std::string game_now = read_file(game);
                const std::string backup_now = read_file(backup);
                EXPECT_TRUE(game_now == state->game || game_now == state->game_after) << what;
                EXPECT_TRUE(backup_now == state->backup || backup_now == state->backup_after)
                    << what;
                EXPECT_EQ(partial_files(), 0u) << what;
                if (report.empty()) {
                    check_success(state->game_after, state->backup_after, what);
                    EXPECT_TRUE(call.empty() || may_survive(fault, call, detail))
                        << what << ": the swap succeeded in spite of it";
                } else {
                    ++failed_runs;
                    EXPECT_NE(report.find(": "), std::string::npos) << what;
                    EXPECT_NE(fault, Fault::ShortWrite) << what << ": the rest should follow";
                }
                // The next swap, of a newer version, decides as if nothing had gone wrong.
                write_file(program / "LocalizedText_en_us.bin", "newer text");
                EXPECT_EQ(swap_with(0, Fault::Fail), "") << what << ", then a clean swap";
                check_success("newer text", state->backup_after, what + ", then a clean swap");
            }
            std::cout << state->name << ", " << fault_name << ": " << calls << " fault points, "
                      << failed_runs << " swaps failed, " << calls - failed_runs
                      << " succeeded in spite of it\n";
        }
    }
}

// A scanner that holds the freshly unpacked replacement makes the comparison's open fail. On a
// second run, answering "different" then would put the replacement over the kept original.
TEST_F(Win32IoFailureTest, ASecondRunThatCannotCompareKeepsTheOriginal) {
    for (const char* call : {"GetFileInformationByHandle", "ReadFile"}) {
        start_from(SECOND_RUN);
        host::seam::inject(3, 1, Fault::Fail, ERROR_SHARING_VIOLATION, call);
        EXPECT_THROW(replace_the_bin(place_of(install), text_of(program)), std::runtime_error)
            << call;
        EXPECT_EQ(read_file(backup), "original") << call;
        EXPECT_EQ(read_file(game), "new text") << call;
    }
}

// What a killed run left beside the game's file, longer than the new one, and its removal
// refused: the swap stops and names it, and the game's file takes no byte of it.
TEST_F(Win32IoFailureTest, ALeftoverThatCannotBeClearedStopsTheSwapAndIsNamed) {
    start_from(SECOND_RUN);
    const fs::path leftover = game.parent_path() / ".LocalizedText_en_us.bin.ouo-partial";
    write_file(leftover, std::string(100, 'L'));
    host::seam::inject(1, 1000, Fault::Fail, ERROR_ACCESS_DENIED, "DeleteFileW");
    try {
        replace_the_bin(place_of(install), text_of(program));
        ADD_FAILURE() << "the swap succeeded";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(".LocalizedText_en_us.bin.ouo-partial: "),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(leftover), std::string(100, 'L'));
}

}  // namespace
