// What the Linux host adds: Wine's drive letters, links, permissions and owners, and copies
// between file systems.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "host/host.hpp"
#include "host/machine.hpp"
#include "places.hpp"
#include "wine_prefix.hpp"

namespace {

using LinuxHostTest = WinePrefixTest;

TEST_F(LinuxHostTest, DriveLettersAreTheWinePrefixDrives) {
    const fs::path d = add_drive('d');
    write_file(d / "Games" / "file.bin", "x");
    fs::create_directory_symlink(root / "gone", link_of('e'));

    for (const char* present : {"D:", "d:\\", "D:\\Games\\file.bin", "d:\\Games\\\\file.bin"}) {
        EXPECT_TRUE(host::path_exists(on_prefix(present))) << present;
        EXPECT_TRUE(host::probe_path(on_prefix(present))) << present;
    }
    EXPECT_FALSE(host::path_exists(on_prefix("D:\\games\\file.bin"))) << "names keep their case";
    EXPECT_FALSE(host::path_exists(on_prefix("E:"))) << "a broken drive link is no drive";
    EXPECT_FALSE(host::path_exists(on_prefix("F:")));
}

// A machine's drive links are those it had when it was found; a machine found later sees a drive
// made since, as the prompt does for each typed line.
TEST_F(LinuxHostTest, EachMachineSeesTheDriveLinksOfItsOwnMoment) {
    const host::Machine before = host::default_machine();
    write_file(add_drive('g') / "file.bin", "x");
    EXPECT_FALSE(host::probe_path({before, "G:\\file.bin"}));
    EXPECT_TRUE(host::probe_path(on_prefix("G:\\file.bin")));
}

// Sets an environment variable (or unsets it, for nothing) until the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(LinuxHostTest, TheFirstMachineIsTheWinePrefixElseHomeWine) {
    const std::string home = text_of(root / "home");
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const struct {
        std::optional<std::string> wine_prefix;
        std::optional<std::string> home;
        std::string prefix;
    } cases[] = {
        {std::nullopt, home, home + "/.wine"},
        {"", home, home + "/.wine"},
        {text_of(root / "prefix"), home, text_of(root / "prefix")},
        {std::nullopt, std::nullopt, std::string(user->pw_dir) + "/.wine"},
        {std::nullopt, "", std::string(user->pw_dir) + "/.wine"},
    };
    for (const auto& c : cases) {
        const ScopedVariable wine_prefix("WINEPREFIX", c.wine_prefix);
        const ScopedVariable home_variable("HOME", c.home);
        EXPECT_EQ(host::machine::native_path({host::default_machine(), "K:"}),
                  c.prefix + "/dosdevices/k:")
            << "WINEPREFIX " << c.wine_prefix.value_or("unset") << ", HOME "
            << c.home.value_or("unset");
    }
}

TEST_F(LinuxHostTest, CopyFollowsLinksAtBothEnds) {
    write_file(root / "real source", "new");
    write_file(root / "real target", "old");
    fs::create_symlink(root / "real source", root / "source link");
    fs::create_symlink(root / "real target", root / "target link");

    host::copy_file_contents(place_of(root / "source link"), place_of(root / "target link"));
    EXPECT_EQ(read_file(root / "real target"), "new");
    EXPECT_TRUE(fs::is_symlink(root / "target link"));
    EXPECT_THROW(
        host::copy_file_contents(place_of(root / "target link"), place_of(root / "real target")),
        std::runtime_error)
        << "a link and its file are one file";
}

TEST_F(LinuxHostTest, TheTargetKeepsItsPermissionsAndOwner) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    fs::permissions(root / "source", fs::perms::owner_all);
    fs::permissions(root / "target",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool root_may_give_away = geteuid() == 0;
    if (root_may_give_away) {
        ASSERT_EQ(chown((root / "target").c_str(), 65534, 65534), 0);
    }
    host::copy_file_contents(place_of(root / "source"), place_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_EQ(fs::status(root / "target").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat status {};
    ASSERT_EQ(stat((root / "target").c_str(), &status), 0);
    const uid_t owner = root_may_give_away ? 65534 : geteuid();
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, root_may_give_away ? 65534 : getegid());
}

TEST_F(LinuxHostTest, CopiesBetweenTwoFileSystems) {
    const fs::path other = fs::path("/dev/shm") / ("ouo-test-" + std::to_string(getpid()));
    struct stat here {};
    struct stat there {};
    if (stat("/dev/shm", &there) != 0 || stat(root.c_str(), &here) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    }
    const std::string bytes(3 * 1024 * 1024 + 5, 'z');
    write_file(other, bytes);
    write_file(root / "target", "old");
    host::copy_file_contents(place_of(other), place_of(root / "target"));
    fs::remove(other);
    EXPECT_TRUE(read_file(root / "target") == bytes);
}

TEST_F(LinuxHostTest, TheProgramFolderIsWhereTheProgramLiesNotTheWorkingFolder) {
    const fs::path working = fs::current_path();
    fs::current_path(root);
    const std::string folder = host::get_program_folder();
    fs::current_path(working);
    EXPECT_EQ(folder, OUO_UNIT_TESTS_FOLDER);
    EXPECT_NE(folder, text_of(root));
}

}  // namespace
