// The backup-and-replace sequence, on real files.
#include "text_swap.hpp"

#include <stdexcept>

#include "support.hpp"

namespace {

const char* const DATA_FOLDER = "Tarnwick/live/PatcherData/PatchableFiles/GamePlayData";

class TextSwapTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        program = root / "Tools";
        install = root / "Quorlan Games";
        fs::create_directories(program);
        fs::create_directories(install / DATA_FOLDER);
    }

    fs::path replacement() const { return program / "LocalizedText_en_us.bin"; }
    fs::path backup() const { return program / "OuO_bkup.bin"; }
    fs::path game_file() const { return install / DATA_FOLDER / "LocalizedText_en_us.bin"; }

    void swap() { replace_the_bin(text_of(install), text_of(program)); }

    fs::path program;
    fs::path install;
};

TEST_F(TextSwapTest, BacksUpTheGameFileThenInstallsTheReplacement) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    swap();
    EXPECT_EQ(read_file(backup()), "original text");
    EXPECT_EQ(read_file(game_file()), "new text");
    EXPECT_EQ(read_file(replacement()), "new text");
}

TEST_F(TextSwapTest, ASecondRunKeepsTheOriginalInTheBackup) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    swap();
    swap();
    EXPECT_EQ(read_file(backup()), "original text");
    EXPECT_EQ(read_file(game_file()), "new text");
}

TEST_F(TextSwapTest, AGameUpdateRefreshesTheBackup) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    swap();
    write_file(game_file(), "updated text");
    swap();
    EXPECT_EQ(read_file(backup()), "updated text");
    EXPECT_EQ(read_file(game_file()), "new text");
}

TEST_F(TextSwapTest, AMissingReplacementWritesNothing) {
    write_file(game_file(), "original text");
    write_file(backup(), "older backup");
    EXPECT_THROW(swap(), std::runtime_error);
    EXPECT_EQ(read_file(backup()), "older backup");
    EXPECT_EQ(read_file(game_file()), "original text");
}

TEST_F(TextSwapTest, AMissingGameFileFailsBeforeAnyBackup) {
    write_file(replacement(), "new text");
    EXPECT_THROW(swap(), std::runtime_error);
    EXPECT_FALSE(fs::exists(backup()));
    EXPECT_FALSE(fs::exists(game_file()));
}

TEST_F(TextSwapTest, AProgramInsideTheDataFolderFailsAndLeavesTheGameFile) {
    program = install / DATA_FOLDER;
    write_file(game_file(), "original text");
    EXPECT_THROW(swap(), std::runtime_error);
    EXPECT_EQ(read_file(game_file()), "original text");
}

TEST_F(TextSwapTest, AnEmptyReplacementEmptiesTheGameFile) {
    write_file(replacement(), "");
    write_file(game_file(), "original text");
    swap();
    EXPECT_EQ(read_file(game_file()), "");
    EXPECT_EQ(read_file(backup()), "original text");
}

TEST_F(TextSwapTest, TrailingSeparatorsOnBothFoldersStillResolve) {
    write_file(replacement(), "new text");
    write_file(game_file(), "original text");
    replace_the_bin(text_of(install) + "\\", text_of(program) + "\\");
    EXPECT_EQ(read_file(backup()), "original text");
    EXPECT_EQ(read_file(game_file()), "new text");
}

}  // namespace
