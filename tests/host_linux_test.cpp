// What the Linux host adds: Wine's drive letters, links, and permissions.
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

#include "host/host.hpp"
#include "host/machine.hpp"
#include "wine_prefix.hpp"

namespace {

using PosixHostTest = WinePrefixTest;

TEST_F(PosixHostTest, DriveLettersAreTheWinePrefixDrives) {
    const fs::path d = add_drive('d');
    write_file(d / "Games" / "file.bin", "x");
    fs::create_directory_symlink(root / "gone", link_of('e'));

    EXPECT_TRUE(host::path_exists("D:"));
    EXPECT_TRUE(host::path_exists("d:\\"));
    EXPECT_TRUE(host::path_exists("D:\\Games\\file.bin"));
    EXPECT_TRUE(host::path_exists("d:\\Games\\\\file.bin"));
    EXPECT_FALSE(host::path_exists("D:\\games\\file.bin")) << "names keep their case";
    EXPECT_FALSE(host::path_exists("E:")) << "a broken drive link is no drive";
    EXPECT_FALSE(host::path_exists("F:"));
}

TEST_F(PosixHostTest, DrivesFallBackToHomeWine) {
    unsetenv("WINEPREFIX");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", text_of(root / "home").c_str(), 1);
    fs::create_directories(root / "home" / ".wine" / "dosdevices");
    fs::create_directory_symlink(root, root / "home" / ".wine" / "dosdevices" / "k:");
    EXPECT_TRUE(host::path_exists("K:\\home"));
    setenv("HOME", home.c_str(), 1);
}

TEST_F(PosixHostTest, CopyFollowsLinksAtBothEnds) {
    write_file(root / "real source", "new");
    write_file(root / "real target", "old");
    fs::create_symlink(root / "real source", root / "source link");
    fs::create_symlink(root / "real target", root / "target link");

    host::copy_file_contents(text_of(root / "source link"), text_of(root / "target link"));
    EXPECT_EQ(read_file(root / "real target"), "new");
    EXPECT_TRUE(fs::is_symlink(root / "target link"));
    EXPECT_THROW(
        host::copy_file_contents(text_of(root / "target link"), text_of(root / "real target")),
        std::runtime_error)
        << "a link and its file are one file";
}

TEST_F(PosixHostTest, TheTargetKeepsItsPermissions) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    fs::permissions(root / "source", fs::perms::owner_all);
    fs::permissions(root / "target",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    host::copy_file_contents(text_of(root / "source"), text_of(root / "target"));
    EXPECT_EQ(fs::status(root / "target").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PosixHostTest, TheProgramFolderIsWhereTheTestProgramLies) {
    const fs::path self = fs::canonical("/proc/self/exe");
    EXPECT_EQ(host::get_program_folder(), text_of(self.parent_path()));
}

TEST(LinuxAdviceTest, NamesTheReadOnlyFileOrTheFolderThatMayNotBeWritten) {
    using host::machine::Step;
    struct Case {
        int error;
        Step step;
        const char* says;  // a phrase of the advice, or "" for none
    };
    const Case cases[] = {
        {EACCES, Step::OpenTarget, "唯讀"},
        {EPERM, Step::OpenTarget, "唯讀"},
        {EACCES, Step::Create, "不能寫入這個資料夾"},
        {EACCES, Step::Replace, "不能寫入這個資料夾"},
        {EACCES, Step::Read, ""},
        {ENOSPC, Step::Write, ""},
        {EBUSY, Step::Replace, ""},
    };
    for (const Case& c : cases) {
        const std::string advice = host::machine::advice_for(c.error, c.step, false);
        if (*c.says == '\0') {
            EXPECT_EQ(advice, "") << c.error;
        } else {
            EXPECT_NE(advice.find(c.says), std::string::npos) << c.error << ": " << advice;
        }
    }
}

}  // namespace
