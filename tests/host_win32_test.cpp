// What the Windows host adds: attributes, sharing, drive prefixes and the system's messages.
#include <windows.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/win32_helpers.hpp"
#include "host/win32_seam.hpp"
#include "places.hpp"
#include "text_swap.hpp"

namespace {

using host::machine::Step;
using host::seam::Fault;

class Win32HostTest : public TempFolderTest {
  protected:
    void TearDown() override {
        host::seam::inject(0, 0, Fault::Fail);
        TempFolderTest::TearDown();
    }
};

std::string copy_failure(const fs::path& source, const fs::path& target) {
    try {
        host::copy_file_contents(place_of(source), place_of(target));
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "";
}

TEST_F(Win32HostTest, AReadOnlyTargetIsRefusedAndKept) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(copy_failure(root / "source", root / "target"), "");
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(root / "target"), "old");
}

TEST_F(Win32HostTest, TheTargetKeepsItsAttributes) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    SetFileAttributesW((root / "source").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    host::copy_file_contents(place_of(root / "source"), place_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_EQ(GetFileAttributesW((root / "target").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Win32HostTest, AFileHeldOpenByTheGameIsRefusedWithTheSystemsMessage) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    const HANDLE game = CreateFileW((root / "target").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    const std::string report = copy_failure(root / "source", root / "target");
    CloseHandle(game);
    EXPECT_NE(report.find("(32)"), std::string::npos) << report;
    EXPECT_EQ(read_file(root / "target"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(Win32HostTest, AMissingSourceIsReportedWithTheSystemsMessage) {
    const std::string report = copy_failure(root / "missing", root / "target");
    EXPECT_EQ(report.rfind(text_of(root / "missing") + ": ", 0), 0u) << report;
    EXPECT_NE(report.find("(2)"), std::string::npos) << report;
    EXPECT_GT(report.size(), text_of(root / "missing").size() + 8) << report;
}

TEST_F(Win32HostTest, BareDrivePrefixesNameAssignedDrives) {
    EXPECT_TRUE(host::path_exists(place_of("C:")));
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        const std::string prefix = std::string(1, static_cast<char>('A' + i)) + ":";
        if ((drives & (1u << i)) == 0) {
            EXPECT_FALSE(host::path_exists(place_of(prefix))) << prefix;
        }
    }
}

TEST_F(Win32HostTest, TheProgramFolderIsTheTestProgramsFolderNotTheWorkingFolder) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const fs::path working = fs::current_path();
    fs::current_path(root);
    const std::string folder = host::get_program_folder();
    fs::current_path(working);
    EXPECT_EQ(folder, fs::path(module).parent_path().u8string());
    EXPECT_NE(folder, text_of(root));
}

// --- what the report advises ------------------------------------------------------------------

TEST(Win32AdviceTest, IsChosenByTheErrorTheStepAndTheElevation) {
    struct Case {
        DWORD error;
        Step step;
        bool elevated;
        const char* says;  // a phrase of the advice, or "" for none
    };
    const char* const ADMIN = "以系統管理員身分執行";
    const char* const READ_ONLY = "唯讀";
    const char* const IN_USE = "啟動器";
    const char* const SECURITY = "受控制的資料夾存取";
    const Case cases[] = {
        {ERROR_ACCESS_DENIED, Step::OpenTarget, false, ADMIN},
        {ERROR_ACCESS_DENIED, Step::Create, false, ADMIN},
        {ERROR_ACCESS_DENIED, Step::Replace, false, IN_USE},
        {ERROR_ACCESS_DENIED, Step::Durable, false, IN_USE},
        {ERROR_ACCESS_DENIED, Step::Replace, true, IN_USE},
        {ERROR_ACCESS_DENIED, Step::Create, true, ""},
        {ERROR_ACCESS_DENIED, Step::Read, false, ""},
        {ERROR_ACCESS_DENIED, Step::ReadOnly, false, READ_ONLY},
        {ERROR_ACCESS_DENIED, Step::ReadOnly, true, READ_ONLY},
        {ERROR_SHARING_VIOLATION, Step::Read, false, IN_USE},
        {ERROR_SHARING_VIOLATION, Step::OpenTarget, true, IN_USE},
        {ERROR_LOCK_VIOLATION, Step::Replace, false, IN_USE},
        {ERROR_FILE_NOT_FOUND, Step::Create, false, SECURITY},
        {ERROR_FILE_NOT_FOUND, Step::Read, false, ""},
        {ERROR_PATH_NOT_FOUND, Step::Create, false, ""},
        {ERROR_DISK_FULL, Step::Write, false, ""},
    };
    for (const Case& c : cases) {
        const std::string advice = host::machine::advice_for(c.error, c.step, c.elevated);
        const std::string row = "error " + std::to_string(c.error) + ", step " +
                                std::to_string(static_cast<int>(c.step)) +
                                (c.elevated ? ", elevated" : "");
        if (*c.says == '\0') {
            EXPECT_EQ(advice, "") << row;
        } else {
            EXPECT_NE(advice.find(c.says), std::string::npos) << row << ": " << advice;
        }
        if (c.step == Step::ReadOnly || c.step == Step::Replace) {
            EXPECT_EQ(advice.find(ADMIN), std::string::npos) << "an administrator cannot help";
        }
    }
}

// --- holds that pass by themselves ----------------------------------------------------------

TEST_F(Win32HostTest, ACopyWaitsForAScannerThatHoldsTheTargetForAMoment) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    // As a virus scanner opens a file: reading, sharing reading and writing but not deleting.
    const HANDLE scanner =
        CreateFileW((root / "target").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    std::thread release([scanner] {
        Sleep(300);
        CloseHandle(scanner);
    });
    EXPECT_EQ(copy_failure(root / "source", root / "target"), "");
    release.join();
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// A scanner that opens the new file for a moment refuses the replace with a sharing violation, or
// with "access denied" when it holds it without taking part in sharing.
TEST_F(Win32HostTest, AHeldReplaceIsTriedAgainForAbout2Seconds) {
    struct Case {
        unsigned long refusals;
        DWORD error;
        bool copied;
    };
    for (const Case& c :
         {Case{3, ERROR_SHARING_VIOLATION, true}, Case{3, ERROR_ACCESS_DENIED, true},
          Case{1000, ERROR_SHARING_VIOLATION, false}, Case{1000, ERROR_ACCESS_DENIED, false}}) {
        const std::string row = std::to_string(c.refusals) + " x " + std::to_string(c.error);
        write_file(root / "source", "new");
        write_file(root / "target", "old");
        host::seam::inject(1, c.refusals, Fault::Fail, c.error, "MoveFileExW");
        const std::string report = copy_failure(root / "source", root / "target");
        EXPECT_EQ(read_file(root / "target"), c.copied ? "new" : "old") << row;
        if (c.copied) {
            EXPECT_EQ(report, "") << row;
        } else {
            EXPECT_NE(report.find("(" + std::to_string(c.error) + ")"), std::string::npos)
                << report;
            EXPECT_NE(report.find("啟動器"), std::string::npos) << "the in-use advice: " << report;
            EXPECT_GT(host::seam::calls_counted(), 5u) << "tried more than once";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << row;
    }
}

// --- paths and attributes -------------------------------------------------------------------

TEST(Win32PathsTest, ThePartialFileLiesBesideTheTargetInTheFormWin32Takes) {
    const std::wstring near_limit = L"C:\\" + std::wstring(244, L'a');  // 247 characters
    ASSERT_EQ(near_limit.size(), 247u);
    const struct {
        std::wstring target;
        std::wstring partial;
    } cases[] = {
        {L"C:\\Games\\x.bin", L"C:\\Games\\.x.bin.ouo-partial"},
        {L"D:\\x.bin", L"D:\\.x.bin.ouo-partial"},
        {L"\\\\?\\D:\\x.bin", L"\\\\?\\D:\\.x.bin.ouo-partial"},
        {near_limit, L"\\\\?\\C:\\." + std::wstring(244, L'a') + L".ouo-partial"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::machine::partial_path_for(c.target), c.partial);
    }
}

TEST_F(Win32HostTest, ACopyOntoATargetJustBelowTheLongPathLimitWorks) {
    std::wstring target = (root / "t").wstring();
    target += std::wstring(247 - target.size(), L'x');
    write_file(root / "source", "new");
    write_file(target, "old");
    host::copy_file_contents(place_of(root / "source"), place_of(fs::path(target)));
    EXPECT_EQ(read_file(target), "new");
}

TEST(Win32AttributesTest, OnlyThoseAProgramMaySetAreKept) {
    EXPECT_EQ(
        host::attributes_to_keep(FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM),
        static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
}

// --- a drive whose share is gone -----------------------------------------------------------

// Wine itself hangs at start when a drive points into a mount that never answers, so the Windows
// program cannot meet a dead share under Wine: its look at a drive is made to wait here, in a read
// that only a cancel of its thread's I/O ends, as a look waits in the network redirector.
TEST(Win32ProbeTest, ALookThatWaitsIsGivenUpOnAndItsWaitCancelled) {
    host::seam::inject(0, 0, Fault::Fail);
    host::seam::inject_hang("GetFileAttributesW");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::probe_path(place_of("Q:")));
    EXPECT_GE(std::chrono::steady_clock::now() - start, host::PROBE_BOUND);
    // The thread left waiting has its read cancelled: it ends, and the process can too.
    for (int i = 0; i < 100 && host::seam::hangs_ended() == 0; ++i) {
        Sleep(20);
    }
    EXPECT_EQ(host::seam::hangs_ended(), 1u);
    // A stage of places on the drive that did not answer does not wait for it again.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(host::probe_paths({place_of("Q:\\a"), place_of("Q:\\b")}),
              (std::vector<bool>{false, false}));
    EXPECT_LT(std::chrono::steady_clock::now() - again, host::PROBE_BOUND);
    host::seam::inject_hang(nullptr);
    EXPECT_TRUE(host::probe_path(place_of("C:"))) << "the next probe is answered";
    EXPECT_TRUE(host::path_exists(place_of("C:")));
}

// --- the order that survives a power loss ---------------------------------------------------

// Each line of the seam's log: the call, and what it was given.
struct Logged {
    std::string call;
    std::vector<std::string> given;
};

std::vector<Logged> logged_calls() {
    std::vector<Logged> calls;
    for (const std::string& line : host::seam::call_log()) {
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
// written through, and the moved file is flushed again (which commits the rename) before the next
// new file is made and before the run ends.
std::string check_flush_order(const std::vector<Logged>& calls, size_t expected_moves) {
    std::set<std::string> flushed;
    std::string unflushed_move;
    size_t moves = 0;
    for (const Logged& logged : calls) {
        const std::string first = logged.given.empty() ? "" : logged.given.front();
        if (logged.call == "CreateFileW" && logged.given.size() == 2 && logged.given[1] == "1") {
            if (!unflushed_move.empty()) {
                return "a new file was made before the move to " + unflushed_move + " was flushed";
            }
            flushed.erase(first);
        } else if (logged.call == "WriteFile") {
            flushed.erase(first);
        } else if (logged.call == "FlushFileBuffers") {
            flushed.insert(first);
            if (first == unflushed_move) {
                unflushed_move.clear();
            }
        } else if (logged.call == "MoveFileExW") {
            const DWORD flags = std::stoul(logged.given[2], nullptr, 16);
            if ((flags & MOVEFILE_WRITE_THROUGH) == 0 || (flags & MOVEFILE_REPLACE_EXISTING) == 0) {
                return "a move without write-through or replace: " + logged.given[2];
            }
            if (flushed.count(first) == 0) {
                return first + " was moved before it was flushed";
            }
            if (!unflushed_move.empty()) {
                return "the move to " + unflushed_move + " was never flushed";
            }
            unflushed_move = logged.given[1];
            ++moves;
        }
    }
    if (!unflushed_move.empty()) {
        return "the move to " + unflushed_move + " was not flushed before the end";
    }
    return moves == expected_moves ? "" : std::to_string(moves) + " moves";
}

TEST_F(Win32HostTest, EveryCopyIsFlushedBeforeItIsMovedAndAfter) {
    const fs::path install = root / "Quorlan Games";
    write_file(install / GAME_DATA_FOLDER / GAME_FILE_NAME, "original");
    write_file(root / "Tools" / GAME_FILE_NAME, "new text");
    host::seam::inject(0, 0, Fault::Fail);
    replace_the_bin(place_of(install), text_of(root / "Tools"));
    // The backup, the record and the game's file.
    EXPECT_EQ(check_flush_order(logged_calls(), 3), "");
    const std::vector<Logged> calls = logged_calls();
    // The check sees a missing flush, or one in the wrong place.
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call == "FlushFileBuffers") {
            std::vector<Logged> without = calls;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_NE(check_flush_order(without, 3), "") << "without flush " << i;
        }
    }
}

}  // namespace
