// Every I/O fault leaves the files whole, and the next run right, on Windows: the Win32 file calls
// fail, end early or write short, one at a time through the test seam, for every call of a swap,
// from four starting states. Each fault a run survives must be one it may survive. And the order
// of a whole swap's calls is the one that survives a power loss.
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/report.hpp"
#include "app/texts.hpp"
#include "core/text_swap.hpp"
#include "files/failure.hpp"
#include "places.hpp"
#include "starting_states.hpp"
#include "win32_seam.hpp"

namespace {

using seam::Fault;

// The attributes the game's file keeps across every swap.
const DWORD GAME_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The faults a run may survive, and why. Any other must make the swap throw.
bool may_survive(Fault fault, const std::string& call, const std::string& detail) {
    // The user's folder of the tool is passed over where it fails: the folder's own backup and
    // record do the work.
    if (detail.find("\\user\\ouo-patch\\") != std::string::npos) {
        return true;
    }
    switch (fault) {
        case Fault::ShortWrite:
            return true;  // the rest is written after it
        case Fault::EndEarly:
            return false;  // a file that ends before its size is no whole copy
        case Fault::Fail:
            break;
    }
    // A look at what is at a place: "cannot look" is an answer (a folder that seems missing is
    // created, which finds it there), and the warning it brings only informs.
    if (call == "GetFileAttributesW") {
        return true;
    }
    // A folder that cannot be listed keeps what a killed run left in it, out of the way.
    if (call == "FindFirstFileExW") {
        return true;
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
        user = root / "user" / "ouo-patch";
    }

    void TearDown() override {
        seam::inject(0, 0, Fault::Fail);
        TempFolderTest::TearDown();
    }

    void swap() {
        replace_the_bin(
            place_of(install), place_of(program),
            with_user_folder ? std::optional<files::Place>(place_of(user)) : std::nullopt,
            [](const Notice&) {});
    }

    void start_from(const StartingState& state) {
        const std::string installed =
            state.installed_before.empty() ? "" : record_of(state.installed_before);
        fs::remove_all(user);
        fs::create_directories(user);
        fs::remove_all(program);  // with the backups that an earlier run kept aside
        fs::create_directories(program);
        if (!installed.empty()) {
            write_file(record, installed);
        }
        SetFileAttributesW(game.c_str(), FILE_ATTRIBUTE_NORMAL);
        write_file(game, state.game);
        SetFileAttributesW(game.c_str(), GAME_ATTRIBUTES);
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
        seam::inject(n, 1, fault, ERROR_IO_DEVICE, only);
        try {
            swap();
            return "";
        } catch (const std::exception& failure) {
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
    fs::path user;
    // The user's own folder of the tool: its record and its copies of the originals.
    bool with_user_folder = true;
};

TEST_F(Win32IoFailureTest, NoSingleFaultCostsAFileOrTheNextRun) {
    const std::pair<Fault, const char*> faults[] = {
        {Fault::Fail, "failing"}, {Fault::EndEarly, "ending early"}, {Fault::ShortWrite, "short"}};
    for (const StartingState* state : {&FIRST_RUN, &AFTER_AN_UPDATE, &SECOND_RUN, &NEW_VERSION}) {
        for (const auto& [fault, fault_name] : faults) {
            start_from(*state);
            ASSERT_EQ(swap_with(0, fault), "") << state->name;
            check_success(state->game_after, state->backup_after, "with no fault");
            const unsigned long calls = seam::calls_counted();
            ASSERT_GE(calls, fault == Fault::Fail ? 10u : 1u);
            int failed_runs = 0;
            for (unsigned long n = 1; n <= calls; ++n) {
                start_from(*state);
                const std::string report = swap_with(n, fault);
                const std::string call = seam::faulted_call();
                const std::string detail = seam::faulted_detail();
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
        seam::inject(3, 1, Fault::Fail, ERROR_SHARING_VIOLATION, call);
        EXPECT_THROW(swap(), files::Failure) << call;
        EXPECT_EQ(read_file(backup), "original") << call;
        EXPECT_EQ(read_file(game), "new text") << call;
    }
}

// What a killed run left beside the game's file, longer than the new one, and its removal
// refused: it stays, the swap's own new file has a name of its own, and the game's file takes no
// byte of it.
TEST_F(Win32IoFailureTest, ALeftoverThatCannotBeClearedStaysOutOfTheWay) {
    start_from(FIRST_RUN);
    const fs::path leftover = game.parent_path() / ".LocalizedText_en_us.bin.ouo-partial";
    write_file(leftover, std::string(100, 'L'));
    seam::inject(1, 1000, Fault::Fail, ERROR_ACCESS_DENIED, "DeleteFileW");
    EXPECT_NO_THROW(swap());
    EXPECT_EQ(seam::faulted_call(), "DeleteFileW") << "the leftover was met";
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(leftover), std::string(100, 'L'));
}

// Each line of the seam's log: the call, and what it was given.
struct Logged {
    std::string call;
    std::vector<std::string> given;
};

std::vector<Logged> logged_calls() {
    std::vector<Logged> calls;
    for (const std::string& line : seam::call_log()) {
        const size_t blank = line.find(' ');
        Logged logged{line.substr(0, blank), {}};
        for (size_t at = blank; at != std::string::npos && at < line.size();) {
            const size_t end = line.find('|', at + 1);
            logged.given.push_back(
                line.substr(at + 1, end == std::string::npos ? end : end - at - 1));
            at = end;
        }
        calls.push_back(logged);
    }
    return calls;
}

// Each new file is flushed after its last write and before it is moved into place, the move is
// written through, and the moved file is flushed again (which commits the rename) before the last
// move (the game's file, which must find everything else on the disk) and, for that one, before
// the run ends; so is a file's second name. `expected_moves` counts both.
std::string check_flush_order(const std::vector<Logged>& calls, size_t expected_moves) {
    size_t last_move = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call == "MoveFileExW") {
            last_move = i;
        }
    }
    std::set<std::string> flushed;
    std::vector<std::string> unflushed;  // moved or linked, not flushed since
    size_t moves = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Logged& logged = calls[i];
        const std::string first = logged.given.empty() ? "" : logged.given.front();
        if (logged.call == "CreateFileW" && logged.given.size() == 2 && logged.given[1] == "1") {
            flushed.erase(first);
        } else if (logged.call == "WriteFile") {
            flushed.erase(first);
        } else if (logged.call == "FlushFileBuffers") {
            flushed.insert(first);
            unflushed.erase(std::remove(unflushed.begin(), unflushed.end(), first),
                            unflushed.end());
        } else if (logged.call == "MoveFileExW") {
            const DWORD flags = std::stoul(logged.given[2], nullptr, 16);
            if ((flags & MOVEFILE_WRITE_THROUGH) == 0 || (flags & MOVEFILE_REPLACE_EXISTING) == 0) {
                return "a move without write-through or replace: " + logged.given[2];
            }
            if (flushed.count(first) == 0) {
                return first + " was moved before it was flushed";
            }
            if (i == last_move && !unflushed.empty()) {
                return "the move to " + unflushed.front() + " was not flushed before the last move";
            }
            unflushed.push_back(logged.given[1]);
            ++moves;
        } else if (logged.call == "CreateHardLinkW") {
            // A second name of a file already on the disk: only the name must reach it.
            unflushed.push_back(first);
            ++moves;
        }
    }
    if (!unflushed.empty()) {
        return "the move to " + unflushed.front() + " was not flushed before the end";
    }
    return moves == expected_moves ? "" : std::to_string(moves) + " moves";
}

// The last flush, after the game's file took its new text, fails: the report says so, and that the
// game holds the new text already, instead of promising that it is as it was.
TEST_F(Win32IoFailureTest, AFlushThatFailsAfterTheGamesFileTookItsTextSaysSo) {
    start_from(FIRST_RUN);
    seam::inject(1, 1, Fault::Fail, ERROR_IO_DEVICE, "FlushFileBuffers",
                 "GamePlayData\\LocalizedText_en_us.bin");
    try {
        swap();
        ADD_FAILURE() << "the swap succeeded";
    } catch (const files::Failure& failure) {
        EXPECT_EQ(failure.step(), files::Step::DurableInPlace) << failure.what();
        const std::string report = report_of(failure, Program::Patch);
        EXPECT_EQ(report.substr(report.size() - std::string(texts::DURABLE_IN_PLACE_ADVICE).size()),
                  texts::DURABLE_IN_PLACE_ADVICE);
    }
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(backup), "original");
}

TEST_F(Win32IoFailureTest, EveryCopyIsFlushedBeforeItIsMovedAndAfter) {
    start_from(FIRST_RUN);
    seam::inject(0, 0, Fault::Fail);
    swap();
    // The backup, the user's copy of it (a second name), the folder's record, the user's, the
    // index of the copies, and the game's file.
    EXPECT_EQ(check_flush_order(logged_calls(), 6), "");
    const std::vector<Logged> calls = logged_calls();
    // The check sees a missing flush, or one in the wrong place.
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call == "FlushFileBuffers") {
            std::vector<Logged> without = calls;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_NE(check_flush_order(without, 6), "") << "without flush " << i;
        }
    }
}

// A large copy is flushed on a thread of its own once it is whole, while the run writes the next:
// its flush still comes after its last write and before its move, and where it fails, the run
// fails before the game's file is touched.
TEST_F(Win32IoFailureTest, ALargeCopyIsFlushedAlongsideAndInOrder) {
    const std::string original(5 << 20, 'o');
    const std::string text(6 << 20, 't');
    const auto start = [&] {
        start_from(FIRST_RUN);
        write_file(game, original);
        write_file(program / "LocalizedText_en_us.bin", text);
    };
    start();
    seam::inject(0, 0, Fault::Fail);
    swap();
    EXPECT_EQ(check_flush_order(logged_calls(), 6), "");
    EXPECT_TRUE(read_file(game) == text);
    EXPECT_TRUE(read_file(backup) == original);

    for (const char* file : {"OuO_bkup.bin", "GamePlayData\\.LocalizedText_en_us.bin"}) {
        start();
        seam::inject(1, 1, Fault::Fail, ERROR_IO_DEVICE, "FlushFileBuffers", file);
        EXPECT_THROW(swap(), files::Failure) << file;
        EXPECT_NE(seam::faulted_call(), "") << file;
        EXPECT_TRUE(read_file(game) == original) << file;
        EXPECT_FALSE(fs::exists(backup)) << file;
        EXPECT_EQ(partial_files(), 0u) << file;
    }
}

}  // namespace
