// The host's file operations, on real files: what both the Linux and the Windows host promise.
#include "host/host.hpp"

#include <stdexcept>

#include "places.hpp"

namespace {

using HostTest = TempFolderTest;

TEST_F(HostTest, PathExistsForFilesAndFoldersOnly) {
    write_file(root / "file", "x");
    fs::create_directories(root / "folder");
    EXPECT_TRUE(host::path_exists(place_of(root / "file")));
    EXPECT_TRUE(host::path_exists(place_of(root / "folder")));
    EXPECT_TRUE(host::path_exists(place_of(text_of(root) + "\\folder")));
    EXPECT_FALSE(host::path_exists(place_of(root / "nothing")));
    EXPECT_FALSE(host::path_exists(place_of(root / "file" / "below a file")));
    EXPECT_FALSE(host::path_exists(place_of("")));
    EXPECT_FALSE(
        host::path_exists(place_of(text_of(root / "file") + std::string(1, '\0') + "junk")))
        << "a NUL must not cut the path short";
}

TEST_F(HostTest, PathExistsTakesNonAsciiNames) {
    write_file(root / fs::u8path("遊戲 🎮"), "x");
    EXPECT_TRUE(host::path_exists(place_of(text_of(root) + "\\遊戲 🎮")));
    EXPECT_FALSE(host::path_exists(place_of(text_of(root) + "\\遊戲")));
}

TEST_F(HostTest, ProbesAnswerEachPlaceInOrder) {
    fs::create_directories(root / "b");
    fs::create_directories(root / "d");
    const auto at = [this](const char* name) { return place_of(root / name); };
    EXPECT_EQ(host::probe_paths({at("a"), at("b"), at("c"), at("d")}),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(host::probe_first({{at("a"), at("b"), at("d")}, {}, {at("c")}, {at("d")}}),
              (std::vector<std::optional<size_t>>{1, std::nullopt, std::nullopt, 0}));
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
        EXPECT_EQ(host::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")), c.same)
            << c.a << " / " << c.b;
    }
    for (const auto& [a, b] :
         {std::pair<const char*, const char*>{"a", "missing"}, {"missing", "a"}, {"a", "a"}}) {
        EXPECT_THROW(host::files_hold_same_bytes(place_of(root / a), place_of(root / b)),
                     std::runtime_error)
            << a << " / " << b;
    }
}

TEST_F(HostTest, ComparesLargeFilesPastTheFirstChunk) {
    std::string big(300 * 1024, 'x');
    write_file(root / "a", big);
    write_file(root / "b", big);
    EXPECT_TRUE(host::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")));
    big.back() = 'y';
    write_file(root / "b", big);
    EXPECT_FALSE(host::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")));
}

TEST_F(HostTest, FingerprintsTellFilesApartByEveryByte) {
    std::string big(300 * 1024 + 5, 'x');
    write_file(root / "a", big);
    const host::Fingerprint before = host::fingerprint_of(place_of(root / "a"));
    EXPECT_EQ(before.size, big.size());
    const host::Fingerprint head = host::head_of(place_of(root / "a"));
    EXPECT_EQ(head.size, before.size);
    EXPECT_EQ(head.head, before.head) << "the head is the same however it is read";
    big[200 * 1024] = 'y';  // past the head
    write_file(root / "a", big);
    const host::Fingerprint after = host::fingerprint_of(place_of(root / "a"));
    EXPECT_EQ(after.head, before.head);
    EXPECT_NE(after.hash, before.hash);
    big[10] = 'y';
    write_file(root / "a", big);
    EXPECT_NE(host::head_of(place_of(root / "a")).head, before.head);
    EXPECT_THROW(host::fingerprint_of(place_of(root / "missing")), std::runtime_error);
}

TEST_F(HostTest, ReadsSmallFilesOnly) {
    write_file(root / "small", "four");
    fs::create_directories(root / "folder");
    EXPECT_EQ(host::read_small_file(place_of(root / "small"), 4), "four");
    EXPECT_EQ(host::read_small_file(place_of(root / "small"), 3), std::nullopt);
    EXPECT_EQ(host::read_small_file(place_of(root / "missing"), 4), std::nullopt);
    EXPECT_EQ(host::read_small_file(place_of(root / "folder"), 4), std::nullopt);
}

TEST_F(HostTest, CopyCreatesOrOverwritesTheTarget) {
    const std::string big(5 * 1024 * 1024 + 7, 'q');
    write_file(root / "source", big);
    host::copy_file_contents(place_of(root / "source"), place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), big);

    write_file(root / "source", "short");
    host::copy_file_contents(place_of(root / "source"), place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), "short");
    host::write_file_contents("written", place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), "written");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2)
        << "a copy leaves nothing else beside its target";
}

TEST_F(HostTest, CopyRefusalsLeaveTheTargetAsItWas) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    fs::create_directories(root / "folder");

    const std::pair<const char*, const char*> refused[] = {
        {"missing", "target"}, {"folder", "target"},           {"source", "folder"},
        {"target", "target"},  {"source", "no folder/target"},
    };
    for (const auto& [source, target] : refused) {
        EXPECT_THROW(host::copy_file_contents(place_of(root / source), place_of(root / target)),
                     std::runtime_error)
            << source << " to " << target;
    }
    EXPECT_THROW(host::write_file_contents("new", place_of(root / "folder")), std::runtime_error);

    EXPECT_EQ(read_file(root / "target"), "old");
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    EXPECT_TRUE(fs::is_empty(root / "folder"));
    EXPECT_FALSE(fs::exists(root / "no folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3)
        << "a refused copy leaves nothing beside its target";
}

TEST_F(HostTest, CopyReportsThePathAndTheReason) {
    try {
        host::copy_file_contents(place_of(root / "missing"), place_of(root / "target"));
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
    write_file(root / ".target.ouo-partial", "half a copy, longer than the new one");
    host::copy_file_contents(place_of(root / "source"), place_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_FALSE(fs::exists(root / ".target.ouo-partial"));
}

}  // namespace
