// The host's file operations, on real files: what both the Linux and the Windows host promise.
#include "host/host.hpp"

#include <stdexcept>

#include "support.hpp"

namespace {

using HostTest = TempFolderTest;

TEST_F(HostTest, PathExistsForFilesAndFoldersOnly) {
    write_file(root / "file", "x");
    fs::create_directories(root / "folder");
    EXPECT_TRUE(host::path_exists(text_of(root / "file")));
    EXPECT_TRUE(host::path_exists(text_of(root / "folder")));
    EXPECT_TRUE(host::path_exists(text_of(root) + "\\folder"));
    EXPECT_FALSE(host::path_exists(text_of(root / "nothing")));
    EXPECT_FALSE(host::path_exists(text_of(root / "file" / "below a file")));
    EXPECT_FALSE(host::path_exists(""));
    EXPECT_FALSE(host::path_exists(text_of(root / "file") + std::string(1, '\0') + "junk"))
        << "a NUL must not cut the path short";
}

TEST_F(HostTest, PathExistsTakesNonAsciiNames) {
    write_file(root / fs::u8path("遊戲 🎮"), "x");
    EXPECT_TRUE(host::path_exists(text_of(root) + "\\遊戲 🎮"));
    EXPECT_FALSE(host::path_exists(text_of(root) + "\\遊戲"));
}

TEST_F(HostTest, ComparesFileContents) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"same bytes", "same bytes", true},    {"", "", true},
        {"same size A", "same size B", false}, {"short", "longer text", false},
        {"A same size", "B same size", false},
    };
    for (const Case& c : cases) {
        write_file(root / "a", c.a);
        write_file(root / "b", c.b);
        EXPECT_EQ(host::files_hold_same_bytes(text_of(root / "a"), text_of(root / "b")), c.same)
            << c.a << " / " << c.b;
    }
    EXPECT_THROW(host::files_hold_same_bytes(text_of(root / "a"), text_of(root / "missing")),
                 std::runtime_error);
    EXPECT_THROW(host::files_hold_same_bytes(text_of(root / "missing"), text_of(root / "a")),
                 std::runtime_error);
}

TEST_F(HostTest, ComparesLargeFilesPastTheFirstChunk) {
    std::string big(300 * 1024, 'x');
    write_file(root / "a", big);
    write_file(root / "b", big);
    EXPECT_TRUE(host::files_hold_same_bytes(text_of(root / "a"), text_of(root / "b")));
    big.back() = 'y';
    write_file(root / "b", big);
    EXPECT_FALSE(host::files_hold_same_bytes(text_of(root / "a"), text_of(root / "b")));
}

TEST_F(HostTest, CopyCreatesOrOverwritesTheTarget) {
    const std::string big(5 * 1024 * 1024 + 7, 'q');
    write_file(root / "source", big);
    host::copy_file_contents(text_of(root / "source"), text_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), big);

    write_file(root / "source", "short");
    host::copy_file_contents(text_of(root / "source"), text_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), "short");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2)
        << "a copy leaves nothing else beside its target";
}

TEST_F(HostTest, CopyRefusalsLeaveTheTargetAsItWas) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    fs::create_directories(root / "folder");

    EXPECT_THROW(host::copy_file_contents(text_of(root / "missing"), text_of(root / "target")),
                 std::runtime_error);
    EXPECT_THROW(host::copy_file_contents(text_of(root / "folder"), text_of(root / "target")),
                 std::runtime_error);
    EXPECT_THROW(host::copy_file_contents(text_of(root / "source"), text_of(root / "folder")),
                 std::runtime_error);
    EXPECT_THROW(host::copy_file_contents(text_of(root / "target"), text_of(root / "target")),
                 std::runtime_error);
    EXPECT_THROW(
        host::copy_file_contents(text_of(root / "source"), text_of(root / "no folder" / "target")),
        std::runtime_error);

    EXPECT_EQ(read_file(root / "target"), "old");
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    EXPECT_TRUE(fs::is_empty(root / "folder"));
    EXPECT_FALSE(fs::exists(root / "no folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3)
        << "a refused copy leaves nothing beside its target";
}

TEST_F(HostTest, CopyReportsThePathAndTheReason) {
    try {
        host::copy_file_contents(text_of(root / "missing"), text_of(root / "target"));
        FAIL() << "copying a missing file succeeded";
    } catch (const std::runtime_error& failure) {
        const std::string report = failure.what();
        EXPECT_NE(report.find(text_of(root / "missing")), std::string::npos) << report;
        EXPECT_GT(report.size(), text_of(root / "missing").size() + 2) << report;
    }
}

TEST_F(HostTest, CopyClearsWhatAKilledRunLeftBehind) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    write_file(root / ".target.ouo-partial", "half a copy");
    host::copy_file_contents(text_of(root / "source"), text_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_FALSE(fs::exists(root / ".target.ouo-partial"));
}

}  // namespace
