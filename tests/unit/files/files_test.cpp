// The portable file services, on real files: existence, probes, reading and comparing, and the
// crash-safe write, as every system gives them.
#include <fstream>
#include <stdexcept>

#include "files/failure.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "files/safe_write.hpp"
#include "os/files.hpp"
#include "places.hpp"

namespace {

using files::Failure;

using FilesTest = TempFolderTest;

TEST_F(FilesTest, PathExistsForFilesAndFoldersOnly) {
    write_file(root / "file", "x");
    fs::create_directories(root / "folder");
    EXPECT_TRUE(files::path_exists(place_of(root / "file")));
    EXPECT_TRUE(files::path_exists(place_of(root / "folder")));
    EXPECT_TRUE(files::path_exists(files::joined(place_of(root), "\\folder")));
    EXPECT_FALSE(files::path_exists(place_of(root / "nothing")));
    EXPECT_FALSE(files::path_exists(place_of(root / "file" / "below a file")));
    EXPECT_FALSE(files::path_exists(place_of("")));
    EXPECT_FALSE(
        files::path_exists(place_of(text_of(root / "file") + std::string(1, '\0') + "junk")))
        << "a NUL must not cut the path short";
}

TEST_F(FilesTest, PathExistsTakesNonAsciiNames) {
    write_file(root / fs::u8path("遊戲 🎮"), "x");
    EXPECT_TRUE(files::path_exists(files::joined(place_of(root), "\\遊戲 🎮")));
    EXPECT_FALSE(files::path_exists(files::joined(place_of(root), "\\遊戲")));
}

TEST_F(FilesTest, ProbesAnswerEachPlaceInOrder) {
    fs::create_directories(root / "b");
    fs::create_directories(root / "d");
    const auto at = [this](const char* name) { return place_of(root / name); };
    files::QuestionPool pool;
    files::Probes probes(pool);
    EXPECT_EQ(probes.probe_paths({at("a"), at("b"), at("c"), at("d")}),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(probes.probe_first({{at("a"), at("b"), at("d")}, {}, {at("c")}, {at("d")}}),
              (std::vector<std::optional<size_t>>{1, std::nullopt, std::nullopt, 0}));
}

TEST_F(FilesTest, ComparesFileContents) {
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
        EXPECT_EQ(files::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")), c.same)
            << c.a << " / " << c.b;
    }
    for (const auto& [a, b] :
         {std::pair<const char*, const char*>{"a", "missing"}, {"missing", "a"}, {"a", "a"}}) {
        EXPECT_THROW(files::files_hold_same_bytes(place_of(root / a), place_of(root / b)), Failure)
            << a << " / " << b;
    }
}

TEST_F(FilesTest, ComparesLargeFilesPastTheFirstChunk) {
    std::string big(files::READ_CHUNK + 300 * 1024, 'x');
    write_file(root / "a", big);
    write_file(root / "b", big);
    EXPECT_TRUE(files::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")));
    big.back() = 'y';
    write_file(root / "b", big);
    EXPECT_FALSE(files::files_hold_same_bytes(place_of(root / "a"), place_of(root / "b")));
}

TEST_F(FilesTest, FingerprintsAreReadFromTheFile) {
    std::string big(files::READ_CHUNK + 5, 'x');
    write_file(root / "a", big);
    const formats::Fingerprint whole = files::fingerprint_of(place_of(root / "a"));
    formats::Fingerprinting expected;
    expected.add(big.data(), big.size());
    EXPECT_EQ(whole, expected.result());
    const formats::Fingerprint head = files::head_of(place_of(root / "a"));
    EXPECT_EQ(head.size, whole.size);
    EXPECT_EQ(head.head, whole.head) << "the head is the same however it is read";
    EXPECT_THROW(files::fingerprint_of(place_of(root / "missing")), Failure);
}

TEST_F(FilesTest, ReadsSmallFilesOnly) {
    write_file(root / "small", "four");
    fs::create_directories(root / "folder");
    EXPECT_EQ(files::read_small_file(place_of(root / "small"), 4), "four");
    EXPECT_EQ(files::read_small_file(place_of(root / "small"), 3), std::nullopt);
    EXPECT_EQ(files::read_small_file(place_of(root / "missing"), 4), std::nullopt);
    EXPECT_EQ(files::read_small_file(place_of(root / "folder"), 4), std::nullopt);
}

TEST_F(FilesTest, CopyCreatesOrOverwritesTheTarget) {
    // Over one piece of a copy, each byte telling its place: a piece out of order shows.
    std::string big(5 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i % 251);
    }
    write_file(root / "source", big);
    files::copy_file_contents(place_of(root / "source"), place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), big);

    write_file(root / "source", "short");
    files::copy_file_contents(place_of(root / "source"), place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), "short");
    files::write_file_contents("written", place_of(root / "new"));
    EXPECT_EQ(read_file(root / "new"), "written");
    EXPECT_EQ(partial_files_below(root), std::set<fs::path>())
        << "a copy leaves nothing else beside its target";
}

// The names a file has now.
std::uint64_t names_of(const fs::path& file) {
    return files::look_at(place_of(file))->links;
}

formats::Fingerprint fingerprint_of_text(const std::string& text) {
    formats::Fingerprinting fingerprinting;
    fingerprinting.add(text.data(), text.size());
    return fingerprinting.result();
}

// The file that the last write replaces lives on under the second name given to it just before,
// alone: a copy of it that cost no write, and that shares no fate with the new file.
TEST_F(FilesTest, TheReplacedFileLivesOnUnderItsSecondNameAlone) {
    write_file(root / "game", "EN1");
    write_file(root / "translation", "ZH1");
    files::Writes writes;
    writes.copy_last(place_of(root / "translation"), place_of(root / "game"));
    writes.link_before_last(place_of(root / "game"), place_of(root / "copy"),
                            place_of(root / "nothing"), fingerprint_of_text("EN1"));
    writes.commit();
    EXPECT_TRUE(writes.linked());
    EXPECT_EQ(read_file(root / "game"), "ZH1");
    EXPECT_EQ(read_file(root / "copy"), "EN1");
    EXPECT_EQ(names_of(root / "copy"), 1u);
    std::ofstream(root / "game", std::ios::app) << "+";  // as a launcher may write it
    EXPECT_EQ(read_file(root / "copy"), "EN1");

    // A name already there is left as it is.
    files::Writes again;
    again.copy_last(place_of(root / "translation"), place_of(root / "game"));
    again.link_before_last(place_of(root / "game"), place_of(root / "copy"),
                           place_of(root / "nothing"), fingerprint_of_text("EN1"));
    again.commit();
    EXPECT_FALSE(again.linked());
    EXPECT_EQ(read_file(root / "copy"), "EN1");
}

// A checked copy holds what it must, or is dropped; a file that shares its bytes with another name
// becomes a file of its own; a write that may fail fails alone.
TEST_F(FilesTest, CheckedCopiesHoldWhatTheyMustOrAreDropped) {
    write_file(root / "backup", "EN1");
    fs::create_hard_link(root / "backup", root / "copy");
    ASSERT_EQ(names_of(root / "copy"), 2u);
    const formats::Fingerprint english = fingerprint_of_text("EN1");
    files::Writes writes;
    EXPECT_TRUE(writes.copy_checked(place_of(root / "copy"), place_of(root / "copy"), english,
                                    files::Need::Must, true));
    EXPECT_FALSE(writes.copy_checked(place_of(root / "backup"), place_of(root / "other"),
                                     fingerprint_of_text("EN2")));
    EXPECT_FALSE(writes.write("x", place_of(root / "no folder" / "x"), files::Need::MayFail));
    EXPECT_THROW(writes.write("x", place_of(root / "no folder" / "x")), Failure);
    writes.commit();
    EXPECT_EQ(names_of(root / "copy"), 1u);
    std::ofstream(root / "backup", std::ios::app) << "+";
    EXPECT_EQ(read_file(root / "copy"), "EN1");
    EXPECT_FALSE(fs::exists(root / "other"));
    EXPECT_EQ(partial_files_below(root), std::set<fs::path>());
}

// Each refusal, with what the report will say: the place, and the reason the program found or
// the system's error.
TEST_F(FilesTest, CopyRefusalsNameThePlaceAndLeaveTheTargetAsItWas) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    fs::create_directories(root / "folder");

    // Windows refuses to open a folder as a file; Linux opens it, and the program sees a folder.
    const files::Reason folder_source =
        os::THIS_SYSTEM == os::System::Windows ? files::Reason::System : files::Reason::IsFolder;
    const struct {
        const char* source;
        const char* target;
        const char* named;
        files::Reason reason;
    } cases[] = {
        {"missing", "target", "missing", files::Reason::System},
        {"folder", "target", "folder", folder_source},
        {"source", "folder", "folder", files::Reason::IsFolder},
        {"target", "target", "target", files::Reason::SameFile},
        {"source", "no folder/target", "no folder", files::Reason::System},
    };
    for (const auto& c : cases) {
        const std::string row = std::string(c.source) + " to " + c.target;
        try {
            files::copy_file_contents(place_of(root / c.source), place_of(root / c.target));
            ADD_FAILURE() << row << ": copied";
        } catch (const Failure& failure) {
            EXPECT_NE(failure.path().find(c.named), std::string::npos)
                << row << ": " << failure.what();
            EXPECT_EQ(failure.reason(), c.reason) << row << ": " << failure.what();
            EXPECT_EQ(failure.error() != 0, c.reason == files::Reason::System) << row;
        }
    }
    try {
        files::copy_file_contents(place_of(root / "missing"), place_of(root / "target"));
        ADD_FAILURE() << "copied a file that is not there";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.step(), files::Step::Read);
        EXPECT_EQ(os::kind_of(failure.error()), os::ErrorKind::NotFound) << failure.what();
    }
    EXPECT_THROW(files::write_file_contents("new", place_of(root / "folder")), Failure);

    EXPECT_EQ(read_file(root / "target"), "old");
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    EXPECT_TRUE(fs::is_empty(root / "folder"));
    EXPECT_FALSE(fs::exists(root / "no folder"));
    EXPECT_EQ(partial_files_below(root), std::set<fs::path>())
        << "a refused copy leaves nothing beside its target";
}

// What killed runs left beside a target is cleared; the new file of a run still at work, held,
// is not, and neither is a file that only looks like one.
TEST_F(FilesTest, CopyClearsWhatKilledRunsLeftAndNoLiveRunsFile) {
    write_file(root / "source", "new");
    write_file(root / "target", "old");
    const fs::path of_an_older_version = root / ".target.ouo-partial";
    const fs::path of_a_killed_run = root / ".target.1f2e-0123456789abcdef.ouo-partial";
    const fs::path of_a_live_run = root / ".target.2a3b-fedcba9876543210.ouo-partial";
    const fs::path not_one = root / ".target.notes.ouo-partial";
    write_file(of_an_older_version, "half a copy, longer than the new one");
    write_file(of_a_killed_run, "half a copy");
    write_file(not_one, "a player's");
    os::File held;
    bool taken = false;
    ASSERT_EQ(os::create_held(os::native_path(text_of(of_a_live_run)), held, taken), 0u);
    files::copy_file_contents(place_of(root / "source"), place_of(root / "target"));
    EXPECT_EQ(read_file(root / "target"), "new");
    EXPECT_FALSE(fs::exists(of_an_older_version));
    EXPECT_FALSE(fs::exists(of_a_killed_run));
    EXPECT_TRUE(fs::exists(of_a_live_run)) << "a live run's new file was taken away";
    EXPECT_EQ(read_file(not_one), "a player's");
}

}  // namespace
