// Real files in a fresh temporary folder, for tests that exercise the program on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

// The game's data folder below its install folder "Quorlan Games", and the game's text file there.
const char* const GAME_DATA_FOLDER = "Tarnwick/live/PatcherData/PatchableFiles/GamePlayData";
const char* const GAME_FILE_NAME = "LocalizedText_en_us.bin";

// The path text the program uses for a path on this machine.
inline std::string text_of(const fs::path& path) {
    return path.u8string();
}

void write_file(const fs::path& path, const std::string& bytes);

// The file's bytes, or "<missing>" when there is no such file.
std::string read_file(const fs::path& path);

// ASCII text as Notepad saves it as "Unicode": UTF-16 after its byte-order mark, little-endian
// or big-endian.
std::string utf16_with_mark(const std::string& ascii, bool little_endian);

// Every new file of a write (".<name>.<process>-<random>.ouo-partial") below the folder.
std::set<fs::path> partial_files_below(const fs::path& folder);

// Every test gets a folder of its own, removed afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    fs::path root;
};
