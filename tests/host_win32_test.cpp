// What the Windows host adds: attributes, sharing, drive prefixes and the system's messages.
#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/win32_helpers.hpp"
#include "support.hpp"

namespace {

using host::machine::Step;

class Win32HostTest : public TempFolderTest {
  protected:
    void TearDown() override {
        host::inject_call_failures(0, 0, 0);
        TempFolderTest::TearDown();
    }
};

std::string copy_failure(const fs::path& source, const fs::path& target) {
    try {
        host::copy_file_contents(text_of(source), text_of(target));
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
    host::copy_file_contents(text_of(root / "source"), text_of(root / "target"));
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
    EXPECT_TRUE(host::path_exists("C:"));
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        const std::string prefix = std::string(1, static_cast<char>('A' + i)) + ":";
        if ((drives & (1u << i)) == 0) {
            EXPECT_FALSE(host::path_exists(prefix)) << prefix;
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
        {ERROR_ACCESS_DENIED, Step::Replace, false, ADMIN},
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
        if (c.step == Step::ReadOnly) {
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

TEST_F(Win32HostTest, AHeldReplaceIsTriedAgainForAbout2Seconds) {
    struct Case {
        unsigned long refusals;
        bool copied;
    };
    for (const Case& c : {Case{3, true}, Case{1000, false}}) {
        write_file(root / "source", "new");
        write_file(root / "target", "old");
        host::inject_call_failures(1, c.refusals, ERROR_SHARING_VIOLATION, "MoveFileExW");
        const std::string report = copy_failure(root / "source", root / "target");
        EXPECT_EQ(read_file(root / "target"), c.copied ? "new" : "old") << c.refusals;
        if (c.copied) {
            EXPECT_EQ(report, "");
        } else {
            EXPECT_NE(report.find("(32)"), std::string::npos) << report;
            EXPECT_NE(report.find("\n"), std::string::npos) << "with advice: " << report;
            EXPECT_GT(host::file_calls_counted(), 5u) << "tried more than once";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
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
    host::copy_file_contents(text_of(root / "source"), text_of(target));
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
// program cannot meet a dead share under Wine: its look at a drive is made to never return here.
TEST(Win32ProbeTest, ADriveThatNeverAnswersCountsAsAbsentAfterTheBound) {
    host::inject_hang("GetFileAttributesW");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::probe_path("C:"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, host::PROBE_BOUND);
    host::inject_hang(nullptr);
    EXPECT_TRUE(host::probe_path("C:")) << "the next probe is answered";
    EXPECT_TRUE(host::path_exists("C:"));
}

}  // namespace
