// What the files layer does on Windows: attributes, sharing, drive prefixes, long paths, and holds
// that pass by themselves.
#include <windows.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/safe_write.hpp"
#include "os/errors.hpp"
#include "os/paths.hpp"
#include "os/windows/win32_text.hpp"
#include "places.hpp"
#include "win32_seam.hpp"

namespace {

using files::Step;
using seam::Fault;

class Win32FilesTest : public TempFolderTest {
  protected:
    void TearDown() override {
        seam::inject(0, 0, Fault::Fail);
        TempFolderTest::TearDown();
    }
};

// How many times the calls logged since the last injection opened the file of that name.
size_t opens_of(const std::string& name) {
    size_t opens = 0;
    for (const std::string& call : seam::call_log()) {
        if (call.rfind("CreateFileW ", 0) == 0 &&
            call.find("\\" + name + "|") != std::string::npos) {
            ++opens;
        }
    }
    return opens;
}

// The failure of a copy; nothing when it worked.
std::optional<files::Failure> copy_failure(const fs::path& source, const fs::path& target) {
    try {
        files::copy_file_contents(place_of(source), place_of(target));
    } catch (const files::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST_F(Win32FilesTest, AReadOnlyTargetIsRefusedAndKept) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::optional<files::Failure> failure = copy_failure(root / "source", root / "target");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step(), Step::ReadOnly);
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read_file(root / "target"), "old");
}

// Another volume, or FAT and exFAT, which have no second names: the file is copied.
TEST_F(Win32FilesTest, WhereNoSecondNameCanBeMadeTheFileIsCopied) {
    write_file(root / "game", "EN1");
    write_file(root / "backup", "EN1");
    write_file(root / "translation", "ZH1");
    formats::Fingerprinting english;
    english.add("EN1", 3);
    seam::inject(1, 1, Fault::Fail, ERROR_NOT_SAME_DEVICE, "CreateHardLinkW");
    files::Writes writes;
    writes.copy_last(place_of(root / "translation"), place_of(root / "game"));
    writes.link_before_last(place_of(root / "game"), place_of(root / "copy"),
                            place_of(root / "backup"), english.result());
    writes.commit();
    EXPECT_EQ(seam::faulted_call(), "CreateHardLinkW");
    EXPECT_FALSE(writes.linked());
    std::ofstream(root / "backup", std::ios::app) << "+";
    EXPECT_EQ(read_file(root / "copy"), "EN1") << "a copy, not a second name";
    EXPECT_EQ(read_file(root / "game"), "ZH1");
}

TEST_F(Win32FilesTest, TheTargetKeepsItsAttributes) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    SetFileAttributesW((root / "source").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW((root / "target").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    files::copy_file_contents(place_of(root / "source"), place_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_EQ(GetFileAttributesW((root / "target").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Win32FilesTest, AFileHeldOpenByTheGameIsRefusedWithTheSystemsMessage) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    const HANDLE game = CreateFileW((root / "target").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    const std::optional<files::Failure> failure = copy_failure(root / "source", root / "target");
    CloseHandle(game);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step(), Step::OpenTarget);
    EXPECT_EQ(failure->error(), static_cast<os::Error>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_file(root / "target"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(Win32FilesTest, AMissingSourceIsReportedWithItsPathAndTheSystemsError) {
    const std::optional<files::Failure> failure = copy_failure(root / "missing", root / "target");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path(), text_of(root / "missing"));
    EXPECT_EQ(failure->error(), static_cast<os::Error>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(os::describe(failure->error()).empty()) << "the system's words";
}

TEST_F(Win32FilesTest, BareDrivePrefixesNameAssignedDrives) {
    EXPECT_TRUE(files::path_exists(place_of("C:")));
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        const std::string prefix = std::string(1, static_cast<char>('A' + i)) + ":";
        if ((drives & (1u << i)) == 0) {
            EXPECT_FALSE(files::path_exists(place_of(prefix))) << prefix;
        }
    }
}

// --- holds that pass by themselves ----------------------------------------------------------

TEST_F(Win32FilesTest, ACopyWaitsForAScannerThatHoldsTheTargetForAMoment) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    // As a virus scanner opens a file: reading, sharing reading and writing but not deleting.
    const HANDLE scanner =
        CreateFileW((root / "target").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    // Let go once the copy has been refused and has tried again: no sooner, so that the test shows
    // a retry, and no later, so that it waits on nothing but the copy.
    seam::inject(0, 0, Fault::Fail);
    const size_t first_try = 2;  // the target found, then opened for replacing, and refused
    std::thread release([scanner] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (opens_of("target") <= first_try && std::chrono::steady_clock::now() < give_up) {
            Sleep(1);
        }
        CloseHandle(scanner);
    });
    EXPECT_FALSE(copy_failure(root / "source", root / "target"));
    release.join();
    EXPECT_GT(opens_of("target"), first_try) << "tried again";
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_EQ(partial_files_below(root), std::set<fs::path>());
}

// A scanner that opens the new file for a moment refuses the replace with a sharing violation, or
// with "access denied" when it holds it without taking part in sharing.
TEST_F(Win32FilesTest, AHeldReplaceIsTriedAgainForAbout2Seconds) {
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
        seam::inject(1, c.refusals, Fault::Fail, c.error, "MoveFileExW");
        const std::optional<files::Failure> failure =
            copy_failure(root / "source", root / "target");
        EXPECT_EQ(read_file(root / "target"), c.copied ? "new" : "old") << row;
        EXPECT_EQ(failure.has_value(), !c.copied) << row;
        if (failure) {
            EXPECT_EQ(failure->step(), Step::Replace) << row;
            EXPECT_EQ(failure->error(), c.error) << row;
            EXPECT_EQ(seam::calls_counted(), 9u) << "tried once, then once after each wait";
        }
        EXPECT_EQ(partial_files_below(root), std::set<fs::path>()) << row;
    }
}

// --- paths and attributes -------------------------------------------------------------------

TEST(Win32PathsTest, AFileBesideAnotherIsNamedInTheFormWin32Takes) {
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
        EXPECT_EQ(os::sibling(c.target, "." + os::narrow(os::name_part(c.target)) + ".ouo-partial"),
                  c.partial);
    }
}

TEST_F(Win32FilesTest, ACopyOntoATargetJustBelowTheLongPathLimitWorks) {
    std::wstring target = (root / "t").wstring();
    target += std::wstring(247 - target.size(), L'x');
    write_file(root / "source", "new");
    write_file(target, "old");
    files::copy_file_contents(place_of(root / "source"), place_of(fs::path(target)));
    EXPECT_EQ(read_file(target), "new");
}

TEST(Win32AttributesTest, OnlyThoseAProgramMaySetAreKept) {
    EXPECT_EQ(
        os::attributes_to_keep(FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM),
        static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
}

}  // namespace
