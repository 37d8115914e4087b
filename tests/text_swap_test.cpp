// The backup-and-replace sequence, on real files.
#include "text_swap.hpp"

#include <stdexcept>

#include "support.hpp"

namespace {

class TextSwapTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        program = root / "Tools";
        install = root / "Quorlan Games";
        fs::create_directories(program);
        fs::create_directories(install / GAME_DATA_FOLDER);
    }

    fs::path replacement() const { return program / "LocalizedText_en_us.bin"; }
    fs::path backup() const { return program / "OuO_bkup.bin"; }
    fs::path game_file() const { return install / GAME_DATA_FOLDER / "LocalizedText_en_us.bin"; }

    void swap() { replace_the_bin(text_of(install), text_of(program)); }

    fs::path program;
    fs::path install;
};

// What one run leaves behind, from the files it starts with. "<missing>" stands for no file.
struct SingleRunCase {
    const char* name;
    std::string replacement;
    std::string game;
    std::string backup;
    bool succeeds;
    std::string game_after;
    std::string backup_after;
};

class SingleRunTest : public TextSwapTest, public ::testing::WithParamInterface<SingleRunCase> {
  protected:
    void put(const fs::path& file, const std::string& bytes) {
        if (bytes != "<missing>") {
            write_file(file, bytes);
        }
    }
};

TEST_P(SingleRunTest, LeavesTheFilesAsExpected) {
    const SingleRunCase& c = GetParam();
    put(replacement(), c.replacement);
    put(game_file(), c.game);
    put(backup(), c.backup);
    if (c.succeeds) {
        EXPECT_NO_THROW(swap());
    } else {
        EXPECT_THROW(swap(), std::runtime_error);
    }
    EXPECT_EQ(read_file(game_file()), c.game_after);
    EXPECT_EQ(read_file(backup()), c.backup_after);
    EXPECT_EQ(read_file(replacement()), c.replacement) << "the replacement is only read";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SingleRunTest,
    ::testing::Values(SingleRunCase{"FirstRun", "new text", "original", "<missing>", true,
                                    "new text", "original"},
                      SingleRunCase{"AnOlderBackupIsReplaced", "new text", "original", "older",
                                    true, "new text", "original"},
                      SingleRunCase{"AnEmptyReplacementEmptiesTheGameFile", "", "original",
                                    "<missing>", true, "", "original"},
                      SingleRunCase{"MissingReplacementWritesNothing", "<missing>", "original",
                                    "older", false, "original", "older"},
                      SingleRunCase{"MissingGameFileFailsBeforeAnyBackup", "new text", "<missing>",
                                    "<missing>", false, "<missing>", "<missing>"}),
    [](const ::testing::TestParamInfo<SingleRunCase>& info) { return info.param.name; });

// The backup holds the game's own text across runs: a second run keeps it, and only a file that
// the game itself changed replaces it.
TEST_F(TextSwapTest, TheBackupKeepsTheGamesOwnTextAcrossRuns) {
    const struct {
        const char* name;
        const char* game_before_second_run;
        const char* backup_after;
    } cases[] = {
        {"a second run", nullptr, "original text"},
        {"a run after the game updated its file", "updated text", "updated text"},
    };
    for (const auto& c : cases) {
        write_file(replacement(), "new text");
        write_file(game_file(), "original text");
        fs::remove(backup());
        swap();
        if (c.game_before_second_run != nullptr) {
            write_file(game_file(), c.game_before_second_run);
        }
        swap();
        EXPECT_EQ(read_file(backup()), c.backup_after) << c.name;
        EXPECT_EQ(read_file(game_file()), "new text") << c.name;
    }
}

TEST_F(TextSwapTest, AProgramInsideTheDataFolderFailsAndLeavesTheGameFile) {
    program = install / GAME_DATA_FOLDER;
    write_file(game_file(), "original text");
    EXPECT_THROW(swap(), std::runtime_error);
    EXPECT_EQ(read_file(game_file()), "original text");
}

TEST_F(TextSwapTest, TrailingSeparatorsOnBothFoldersStillResolve) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    replace_the_bin(text_of(install) + "\\", text_of(program) + "\\");
    EXPECT_EQ(read_file(backup()), "original text");
    EXPECT_EQ(read_file(game_file()), "new text");
}

}  // namespace
