// What the Windows host adds: attributes, sharing, drive prefixes and the system's messages.
#include <windows.h>

#include <stdexcept>

#include "host/host.hpp"
#include "support.hpp"

namespace {

using Win32HostTest = TempFolderTest;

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

TEST_F(Win32HostTest, TheProgramFolderIsTheTestProgramsFolder) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::string folder = host::get_program_folder();
    EXPECT_EQ(folder, fs::path(module).parent_path().u8string());
}

}  // namespace
