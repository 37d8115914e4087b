// The real program, run to its end with piped standard streams against drives of test folders.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "formats/utf16.hpp"
#include "said.hpp"
#include "sandbox.hpp"
#include "wine.hpp"

namespace {

const std::string GAME = "D:\\Games\\Quorlan Games";
const std::string GAME_FILE =
    GAME + "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData\\LocalizedText_en_us.bin";

using PatchRunTest = SandboxTest;

// --- finding the install --------------------------------------------------------------------

TEST_F(PatchRunTest, FoundInstallIsSwappedWithoutAWord) {
    const fs::path game = make_game("E:\\Program Files (x86)\\Quorlan Games", "original");
    const Outcome outcome = run("", {"--help", "E:\\elsewhere", "/?"});
    EXPECT_EQ(outcome.out, lines(DONE));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
    EXPECT_EQ(read_file(elsewhere / "LocalizedText_en_us.bin"), "decoy in the working folder");
    EXPECT_FALSE(fs::exists(elsewhere / "OuO_bkup.bin"));
}

// The order of the candidates is a table in the search's own tests; here, the real program takes
// the first: on the earlier drive, "Program Files (x86)" before "Program Files".
TEST_F(PatchRunTest, SwapsTheFirstCandidateOnly) {
    break_drive('b');
    const std::vector<std::string> installs = {"F:\\Program Files\\Quorlan Games",
                                               "F:\\Program Files (x86)\\Quorlan Games",
                                               "G:\\Quorlan Games"};
    for (const std::string& install : installs) {
        make_game(install, "original at " + install);
    }
    const Outcome outcome = run();
    EXPECT_EQ(outcome.out, lines(DONE));
    EXPECT_EQ(outcome.status, 0);
    for (const std::string& install : installs) {
        const bool chosen = install == installs[1];
        EXPECT_EQ(read_file(game_file(install)), chosen ? "new text" : "original at " + install)
            << install;
    }
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original at " + installs[1]);
}

// What the search found first holds no game (a plain file of that name, or the empty folder an
// uninstall left): after the error, the player learns which folder that is, and what to do.
TEST_F(PatchRunTest, WhatTheSearchFoundFirstIsTakenAndNamedWhereItHoldsNoGame) {
    for (const bool plain_file : {true, false}) {
        fs::remove_all(drive('e') / "Quorlan Games");
        if (plain_file) {
            write_file(drive('e') / "Quorlan Games", "just a file");
        } else {
            fs::create_directories(drive('e') / "Quorlan Games");
        }
        const fs::path game = make_game("E:\\Program Files\\Quorlan Games", "original");
        const Outcome outcome = run();
        EXPECT_EQ(outcome.out, lines("DEST DNE\n"));
        EXPECT_EQ(outcome.status, 1);
        const std::string advice =
            after_path(FOUND_FOLDER_WITHOUT_GAME, "", shown("E:\\Quorlan Games"));
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - lines(advice + "\n").size()),
                  lines(advice + "\n"))
            << outcome.err;
        EXPECT_EQ(read_file(game), "original");
        EXPECT_FALSE(fs::exists(program_folder / "OuO_bkup.bin"));
    }
}

TEST_F(PatchRunTest, ADeeperInstallIsNotSearchedFor) {
    make_game(GAME, "original");
    const Outcome outcome = run();
    EXPECT_EQ(outcome.out, lines(ASK));
    EXPECT_NE(outcome.status, 0);
}

// --- asking at the console ------------------------------------------------------------------

TEST_F(PatchRunTest, RefusesUntilSomethingExistsAtTheTypedPath) {
    const fs::path game = make_game(GAME, "original");
    // Quotes around a path that is not there, and a quote that is not one of a pair, are refused.
    const Outcome outcome =
        run("\nD:\\Games\\Quorlan\n\"D:\\Games\\Quorlan\"\n\"" + GAME + "\n" + GAME + "\n");
    EXPECT_EQ(outcome.out,
              lines(ASK + REFUSE + ASK + REFUSE + ASK + REFUSE + ASK + REFUSE + ASK + DONE));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
}

struct TypedCase {
    const char* name;
    std::string install;
    std::string typed;
};

class TypedPathTest : public PatchRunTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedPathTest, IsHandedToTheSwapAsTyped) {
    const fs::path game = make_game(GetParam().install, "original");
    const Outcome outcome = run(GetParam().typed);
    EXPECT_EQ(outcome.out, lines(ASK + DONE));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedPathTest,
    ::testing::Values(
        TypedCase{"WindowsLineEnd", GAME, GAME + "\r\n"}, TypedCase{"NoFinalLineEnd", GAME, GAME},
        TypedCase{"TrailingBackslash", GAME, GAME + "\\\n"},
        TypedCase{"LowerCaseDrive", GAME, "d" + GAME.substr(1) + "\n"},
        TypedCase{"ChineseAndEmoji", "D:\\遊戲 🎮\\Quorlan Games", "D:\\遊戲 🎮\\Quorlan Games\n"},
        TypedCase{"AnyName", "D:\\Games\\Tarnwick installs", "D:\\Games\\Tarnwick installs\n"},
        TypedCase{"AfterAByteOrderMark", GAME, "\xEF\xBB\xBF" + GAME + "\r\n"},
        // As Explorer's "copy as path" and a folder dragged into the console give it.
        TypedCase{"InDoubleQuotes", GAME, "\"" + GAME + "\"\r\n"},
        TypedCase{"ChineseInDoubleQuotes", "D:\\遊戲 🎮\\Quorlan Games",
                  "\"D:\\遊戲 🎮\\Quorlan Games\"\n"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

TEST_F(PatchRunTest, ATypedFileIsAcceptedAndFailsInTheSwap) {
    const Outcome outcome = run("D:\\Tools\\LocalizedText_en_us.bin\n");
    EXPECT_EQ(outcome.out, lines(ASK + "DEST DNE\n"));
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find(lines(TYPED_FOLDER_WITHOUT_GAME)), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(program_folder / "OuO_bkup.bin"));
}

TEST_F(PatchRunTest, APathPipedInTheConsolesCodePageIsRead) {
    if (!under_wine()) {
        GTEST_SKIP() << "a Linux path is bytes; code pages are a Windows matter";
    }
    const fs::path game = make_game("D:\\遊戲\\Quorlan Games", "original");
    // "遊戲" in code page 950, as cmd's echo writes it on a Traditional Chinese Windows. With no
    // console the program falls back to the system's code page, which Wine takes from the locale.
    Launch launch = launch_with("D:\\\xB9\x43\xC0\xB8\\Quorlan Games\r\n");
    launch.env = {"LC_ALL=zh_TW.UTF-8"};
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.out, lines(ASK + DONE));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(game), "new text");
}

TEST_F(PatchRunTest, EndOfInputEndsTheRunAndTouchesNothing) {
    const Outcome outcome = run("D:\\nothing here\n");
    EXPECT_EQ(outcome.out, lines(ASK + REFUSE + ASK));
    EXPECT_EQ(outcome.err, lines("錯誤：標準輸入: 輸入已結束\n"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(fs::exists(program_folder / "OuO_bkup.bin"));
    EXPECT_EQ(read_file(program_folder / "LocalizedText_en_us.bin"), "new text");
}

// --- the swap and its failures --------------------------------------------------------------

TEST_F(PatchRunTest, TheBackupKeepsTheOriginalThroughNewVersionsAndTakesAGameUpdate) {
    const fs::path game = make_game(GAME, "original");
    for (const char* version : {"new text", "new text", "version 2", "version 3"}) {
        write_file(program_folder / "LocalizedText_en_us.bin", version);
        const Outcome outcome = run(GAME + "\n");
        EXPECT_EQ(outcome.status, 0) << version << ": " << outcome.err;
        EXPECT_EQ(read_file(game), version);
        EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original") << version;
    }
    write_file(game, "updated by the game");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "updated by the game");
    EXPECT_EQ(read_file(game), "version 3");
}

struct MissingCase {
    const char* name;
    bool replacement;
    bool game;
    std::string warnings;
};

class MissingFileTest : public PatchRunTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFileTest, WarnsAndWritesNothing) {
    fs::create_directories(game_file(GAME).parent_path());
    if (GetParam().game) {
        make_game(GAME, "original");
    }
    if (!GetParam().replacement) {
        fs::remove(program_folder / "LocalizedText_en_us.bin");
    }
    write_file(program_folder / "OuO_bkup.bin", "older backup");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.out, lines(ASK + GetParam().warnings));
    EXPECT_EQ(outcome.status, 1);
    const std::string typed = GetParam().game ? "" : "\n" + TYPED_FOLDER_WITHOUT_GAME;
    if (GetParam().replacement) {
        EXPECT_NE(outcome.err.find("GamePlayData"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - lines(typed + "\n").size()),
                  lines(typed + "\n"));
    } else {
        // The files beside the program are named as the system names them.
        const std::string replacement = shown("D:\\Tools\\LocalizedText_en_us.bin");
        EXPECT_EQ(outcome.err, lines(report(replacement, REPLACEMENT_MISSING) + "\n" +
                                     REPLACEMENT_MISSING_ADVICE + typed + "\n"));
    }
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "older backup");
    EXPECT_EQ(read_file(game_file(GAME)), GetParam().game ? "original" : "<missing>");
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingFileTest,
    ::testing::Values(MissingCase{"Replacement", false, true, "SRC DNE\n"},
                      MissingCase{"GameFile", true, false, "DEST DNE\n"},
                      MissingCase{"Both", false, false, "SRC DNE\nDEST DNE\n"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(PatchRunTest, TheProgramInTheGamesDataFolderLeavesTheGameFile) {
    const fs::path game = make_game(GAME, "original");
    place_program(GAME + "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData", "ignored");
    write_file(game, "original");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.out, lines(ASK));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, lines(report(shown(GAME_FILE), "來源與目標是同一個檔案") + "\n" +
                                 SAME_FILE_ADVICE + "\n"));
    EXPECT_EQ(read_file(game), "original");
}

// What a download leaves beside the tool instead of the replacement: a second download, a file
// whose extension Explorer hides, the archive not yet unpacked, the folder that unpacking it made.
// The run names it and says what to do, and writes nothing.
struct NearMissCase {
    const char* name;
    const char* placed;    // beside the tool, with the replacement's bytes
    bool folder;           // a folder of that name, the replacement inside
    std::string warnings;  // "SRC DNE" where nothing of the replacement's name is there
    std::string advice;    // after the report
};

class NearMissTest : public PatchRunTest, public ::testing::WithParamInterface<NearMissCase> {};

TEST_P(NearMissTest, IsNamedWithWhatToDo) {
    const NearMissCase& c = GetParam();
    const fs::path game = make_game(GAME, "original");
    fs::remove(program_folder / "LocalizedText_en_us.bin");
    const fs::path placed = program_folder / fs::u8path(c.placed);
    write_file(c.folder ? placed / "LocalizedText_en_us.bin" : placed, "new text");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.out, lines(ASK + c.warnings));
    EXPECT_EQ(outcome.status, 1);
    const std::string shown_placed = shown("D:\\Tools\\" + std::string(c.placed));
    const std::string replacement = shown("D:\\Tools\\LocalizedText_en_us.bin");
    const std::string said = c.warnings.empty()
                                 ? report(replacement, "這是資料夾，不是檔案") + "\n" + c.advice
                                 : report(replacement, REPLACEMENT_MISSING) + "\n" +
                                       after_path(c.advice, "", shown_placed);
    EXPECT_EQ(outcome.err, lines(said + "\n"));
    EXPECT_EQ(read_file(game), "original");
    EXPECT_FALSE(fs::exists(program_folder / "OuO_bkup.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, NearMissTest,
    ::testing::Values(NearMissCase{"ASecondDownload", "LocalizedText_en_us (1).bin", false,
                                   "SRC DNE\n", NEAR_MISS_RENAME},
                      NearMissCase{"AHiddenExtension", "LocalizedText_en_us.bin.txt", false,
                                   "SRC DNE\n", NEAR_MISS_RENAME},
                      NearMissCase{"TheArchive", "LocalizedText_en_us.zip", false, "SRC DNE\n",
                                   NEAR_MISS_ARCHIVE},
                      NearMissCase{"TheFolderUnpackingMade", "LocalizedText_en_us", true,
                                   "SRC DNE\n", NEAR_MISS_FOLDER},
                      NearMissCase{"AFolderOfTheReplacementsName", "LocalizedText_en_us.bin", true,
                                   "", REPLACEMENT_IS_FOLDER}),
    [](const ::testing::TestParamInfo<NearMissCase>& info) { return info.param.name; });

TEST_F(PatchRunTest, TheProgramAtADriveRootKeepsItsFilesThere) {
    place_program("D:\\", "new text");
    const fs::path game = make_game(GAME, "original");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.out, lines(ASK + DONE));
    EXPECT_EQ(read_file(drive('d') / "OuO_bkup.bin"), "original");
    EXPECT_EQ(read_file(game), "new text");
}

// An ordinary user meets permissions that root would pass over.
struct LockedCase {
    const char* name;
    std::string backup;  // before the run: "original" as the game, or an older one to keep aside
    bool program_folder_writable;
    bool record_writable;
    bool game_folder_writable;
    bool game_file_writable;
    std::string named_in_report;
    const char* advice_native;  // a phrase of the advice line, or "" for none
    const char* advice_wine;    // Wine runs every program elevated: it never asks for more rights
};

class LockedFileTest : public PatchRunTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(LockedFileTest, StopsWithoutTouchingTheGameFile) {
    const LockedCase& c = GetParam();
    const fs::path game = make_game(GAME, "original");
    const fs::path record = program_folder / "OuO_installed.txt";
    write_file(program_folder / "OuO_bkup.bin", c.backup);
    write_file(record, "# an earlier version's record\n");
    const auto owned = [](const fs::path& path, bool writable) {
        fs::permissions(path, writable ? fs::perms::owner_all : fs::perms::owner_read,
                        fs::perm_options::replace);
        fs::permissions(
            path,
            fs::perms::group_read | fs::perms::others_read |
                (fs::is_directory(path)
                     ? fs::perms::others_exec | fs::perms::group_exec | fs::perms::owner_exec
                     : fs::perms::none),
            fs::perm_options::add);
        lchown(path.c_str(), NOBODY, NOBODY);
    };
    owned(program_folder, c.program_folder_writable);
    owned(record, c.record_writable);
    owned(game.parent_path(), c.game_folder_writable);
    owned(game, c.game_file_writable);

    const Outcome outcome = run(GAME + "\n", {}, true);
    EXPECT_EQ(outcome.out.rfind(lines(ASK), 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.out.find(DONE), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.status, 1);
    const std::string named = "錯誤：" + shown(c.named_in_report);
    EXPECT_EQ(outcome.err.find(named), 0u) << outcome.err;
    EXPECT_NE(std::string(":\r\n").find(outcome.err[named.size()]), std::string::npos)
        << outcome.err;
    const std::string advice = under_wine() ? c.advice_wine : c.advice_native;
    if (advice.empty()) {
        // The reason, after the path on its line or on the next, is the last line.
        const std::string reason = outcome.err.substr(named.size() + 1);
        EXPECT_EQ(reason.find(lines("\n")), reason.size() - lines("\n").size())
            << "no advice: " << outcome.err;
    } else {
        EXPECT_NE(outcome.err.find(advice), std::string::npos) << outcome.err;
    }
    // Nothing the tool saved is lost: the older backup is where it was, or kept aside.
    const std::string kept = read_file(program_folder / "OuO_bkup.1.bin");
    EXPECT_TRUE(read_file(program_folder / "OuO_bkup.bin") == c.backup || kept == c.backup);
    EXPECT_EQ(read_file(game), "original");
    EXPECT_EQ(read_file(record), "# an earlier version's record\n") << "nothing was installed";
    EXPECT_EQ(std::distance(fs::directory_iterator(game.parent_path()), fs::directory_iterator()),
              1)
        << "nothing is left beside the game's file";
}

const char* const READ_ONLY = "唯讀";
const char* const FOLDER_NOT_WRITABLE = "不能寫入這個資料夾";

INSTANTIATE_TEST_SUITE_P(
    AsAnOrdinaryUser, LockedFileTest,
    ::testing::Values(LockedCase{"ReadOnlyRecord", "original", true, false, true, true,
                                 "D:\\Tools\\OuO_installed.txt", READ_ONLY, READ_ONLY},
                      LockedCase{"ReadOnlyProgramFolder", "original", false, true, true, true,
                                 "D:\\Tools\\OuO_installed.txt", FOLDER_NOT_WRITABLE, ""},
                      LockedCase{"ReadOnlyProgramFolderAndAnOlderBackup", "older backup", false,
                                 true, true, true, "D:\\Tools\\OuO_bkup.bin", FOLDER_NOT_WRITABLE,
                                 ""},
                      LockedCase{"ReadOnlyGameFile", "original", true, true, true, false, GAME_FILE,
                                 READ_ONLY, READ_ONLY},
                      LockedCase{"ReadOnlyGameFolder", "original", true, true, false, true,
                                 GAME_FILE, FOLDER_NOT_WRITABLE, ""}),
    [](const ::testing::TestParamInfo<LockedCase>& info) { return info.param.name; });

// The user's folder of the tool is there, but the user may not open it, so that it cannot be
// locked: the run goes on with the folder's own record, without a word, as where it cannot be made.
TEST_F(PatchRunTest, AUserFolderThatCannotBeLockedIsPassedOver) {
    if (under_wine() || getuid() != 0) {
        GTEST_SKIP() << "an ordinary user, made by root, meets the folder's permissions";
    }
    const fs::path game = make_game(GAME, "original");
    for (const fs::path& path : {program_folder, game.parent_path(), game}) {
        lchown(path.c_str(), NOBODY, NOBODY);
    }
    link_drives(true);
    const fs::path user = user_folder(true);
    fs::create_directories(user);
    fs::permissions(user, fs::perms::none);
    const Outcome outcome = run(GAME + "\n", {}, true);
    EXPECT_EQ(outcome.out, lines(ASK + DONE));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
}

// --- where the program lies -----------------------------------------------------------------

TEST_F(PatchRunTest, ALinkToTheProgramFindsTheFilesBesideTheRealProgram) {
    if (under_wine()) {
        GTEST_SKIP() << "links to a program are a Linux matter";
    }
    const fs::path game = make_game(GAME, "original");
    fs::create_symlink(program_file, elsewhere / "ouo-patch");
    program_file = elsewhere / "ouo-patch";
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(elsewhere / "LocalizedText_en_us.bin"), "decoy in the working folder");
}

// On Linux a backslash is a character of a name like any other: the files beside the program are
// found, and named, in the folder's own name.
TEST_F(PatchRunTest, AProgramFolderNamedWithABackslashWorks) {
    if (under_wine()) {
        GTEST_SKIP() << "Windows takes a backslash for a separator";
    }
    const fs::path game = make_game(GAME, "original");
    const fs::path folder = drive('d') / "To\\ols";
    fs::create_directories(folder);
    fs::copy_file(program_file, folder / "ouo-patch");
    program_file = folder / "ouo-patch";
    write_file(folder / "LocalizedText_en_us.bin", "new text");
    const Outcome outcome = run(GAME + "\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(folder / "OuO_bkup.bin"), "original");
    EXPECT_EQ(read_file(game), "new text");

    fs::remove(folder / "LocalizedText_en_us.bin");
    const Outcome missing = run(GAME + "\n");
    EXPECT_EQ(missing.err,
              report(text_of(folder) + "/LocalizedText_en_us.bin", REPLACEMENT_MISSING) + "\n" +
                  REPLACEMENT_MISSING_ADVICE + "\n");
}

TEST_F(PatchRunTest, ATrailingBlankIsPartOfTheTypedPath) {
    if (under_wine()) {
        GTEST_SKIP() << "Windows itself drops trailing blanks from a path";
    }
    make_game(GAME, "original");
    const Outcome outcome = run(GAME + " \n");
    EXPECT_EQ(outcome.out, lines(ASK + REFUSE + ASK));
}

// --- faults of the machine ------------------------------------------------------------------

// A game or its launcher holds the game's file open, as Windows lets a program do. Whatever it
// shares, the replacement would fail; the run says that the file is in use. A hold that takes
// part in sharing is seen before anything is written (32); one that only looks at the file's
// attributes takes no part in it and is met by the replace (5). A file beside the tool is held by
// no game: an unpacker or an editor still has it open, and the advice says so.
struct Hold {
    const char* name;
    std::string file;  // Windows path text
    const char* sharing;
    const char* error;
    const char* advice;  // a phrase of it
};

const char* const GAME_HOLDS_IT = "遊戲或它的啟動器正開著這個檔案";
const char* const ANOTHER_PROGRAM_HOLDS_IT =
    "另一個程式正開著這個檔案（例如解壓縮程式、文字編輯器或防毒軟體）";

class HeldFileTest : public PatchRunTest, public ::testing::WithParamInterface<Hold> {};

TEST_P(HeldFileTest, IsReportedAsInUseAndLeftAsItWas) {
    const char* helper = std::getenv("OUO_HOLD_FILE");
    if (!under_wine() || helper == nullptr) {
        GTEST_SKIP() << "Windows keeps others from a file that a program holds open";
    }
    const fs::path game = make_game(GAME, "original");
    fs::copy_file(helper, program_folder / "hold_file.exe");
    Launch hold;
    hold.argv = wine::command();
    hold.argv.insert(hold.argv.end(),
                     {"D:\\Tools\\hold_file.exe", GetParam().file, "60", GetParam().sharing});
    hold.env = link_drives(false);
    const fs::path said = root / "hold_file.out";
    const pid_t holder = start_program(hold, text_of(said));
    for (int i = 0; i < 300 && read_file(said).find("holding") == std::string::npos; ++i) {
        usleep(100 * 1000);
    }
    ASSERT_NE(read_file(said).find("holding"), std::string::npos) << read_file(said);

    const Outcome outcome = run(GAME + "\n");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(outcome.out, lines(ASK));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(GetParam().error), std::string::npos)
        << "the system's message for a file in use: " << outcome.err;
    EXPECT_EQ(outcome.err.find("錯誤：" + GetParam().file), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(GetParam().advice), std::string::npos)
        << "the advice: " << outcome.err;
    EXPECT_EQ(read_file(game), "original");
    EXPECT_NE(read_file(program_folder / "OuO_bkup.bin"), "new text");
    EXPECT_EQ(std::distance(fs::directory_iterator(game.parent_path()), fs::directory_iterator()),
              1);
}

const std::string REPLACEMENT = "D:\\Tools\\LocalizedText_en_us.bin";

INSTANTIATE_TEST_SUITE_P(
    Sharing, HeldFileTest,
    ::testing::Values(Hold{"none", GAME_FILE, "none", "(32)", GAME_HOLDS_IT},
                      Hold{"rw", GAME_FILE, "rw", "(32)", GAME_HOLDS_IT},
                      Hold{"rwd", GAME_FILE, "rwd", "(32)", GAME_HOLDS_IT},
                      Hold{"attributes", GAME_FILE, "attributes", "(5)", GAME_HOLDS_IT},
                      Hold{"ReplacementInAnUnpacker", REPLACEMENT, "none", "(32)",
                           ANOTHER_PROGRAM_HOLDS_IT}),
    [](const ::testing::TestParamInfo<Hold>& info) { return std::string(info.param.name); });

// --- bad input ------------------------------------------------------------------------------

// Every file below the case's folder, with its contents.
std::map<fs::path, std::string> snapshot(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files[entry.path()] = entry.is_regular_file() ? read_file(entry.path()) : "";
        }
    }
    return files;
}

TEST_F(PatchRunTest, RandomLinesNeverEndInSuccessOrANewFile) {
    std::mt19937 random(20261215);
    const std::string alphabet = std::string("\\/:.\" \r\t\x01\xff\xe9\x81\x8a CDcd~*?<>|") +
                                 "QuorlanGames遊戲🎮" + std::string(1, '\0');
    std::string input;
    for (int line = 0; line < 300; ++line) {
        const size_t length = random() % 80;
        for (size_t i = 0; i < length; ++i) {
            input += alphabet[random() % alphabet.size()];
        }
        input += line % 7 == 0 ? "\r\n" : "\n";
    }
    const std::map<fs::path, std::string> before = snapshot(root);
    const Outcome outcome = run(input);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out.find("完成嘍OuO"), std::string::npos);
    EXPECT_EQ(outcome.err.find("killed"), std::string::npos);
    EXPECT_TRUE(snapshot(root) == before) << "the run changed or created a file";
    size_t refusals = 0;
    for (size_t at = outcome.out.find("不行不行再來"); at != std::string::npos;
         at = outcome.out.find("不行不行再來", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 300u) << "each line refused; the output ends:\n"
                              << outcome.out.substr(outcome.out.size() -
                                                    std::min<size_t>(outcome.out.size(), 300))
                              << "\nerrors: " << outcome.err;
}

TEST_F(PatchRunTest, APathLongerThan260CharactersWorksThroughThePromptAndTheSwap) {
    std::string install = "D:";
    for (int level = 0; level < 4; ++level) {
        install += "\\";
        for (int i = 0; i < 8; ++i) {
            install += "長路徑資料夾🎮";
        }
    }
    install += "\\Quorlan Games";
    ASSERT_GT(formats::utf8_to_utf16(install + "\\Tarnwick").size(), 260u);
    const fs::path game = make_game(install, "original");
    const Outcome outcome = run(install + "\n");
    EXPECT_EQ(outcome.out, lines(ASK + DONE));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(game), "new text");
    EXPECT_EQ(read_file(program_folder / "OuO_bkup.bin"), "original");
}

}  // namespace
