// What a player is told to do, as a table of the system, the kind of error, the step and the
// elevation; and the report it follows.
#include "app/advice.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/console.hpp"
#include "app/console_lines.hpp"
#include "app/report.hpp"
#include "app/texts.hpp"
#include "core/notices.hpp"
#include "formats/console_width.hpp"
#include "os/process.hpp"

namespace {

using files::Step;
using os::ErrorKind;
using os::System;

TEST(AdviceTest, IsChosenByTheSystemTheErrorTheStepTheElevationTheProgramAndWhoseFileItIs) {
    struct Case {
        System system;
        ErrorKind kind;
        Step step;
        bool elevated;
        Program program;
        FileOf file;
        const char* advice;  // nullptr for none
    };
    const Program patch = Program::Patch;
    const Program restore = Program::Restore;
    const FileOf game = FileOf::Game;
    const FileOf tool = FileOf::Tool;
    const Case cases[] = {
        {System::Windows, ErrorKind::AccessDenied, Step::OpenTarget, false, patch, game,
         texts::PATCH_RUN_AS_ADMINISTRATOR_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::OpenTarget, false, restore, game,
         texts::RESTORE_RUN_AS_ADMINISTRATOR_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Create, false, patch, tool,
         texts::PATCH_RUN_AS_ADMINISTRATOR_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::KeepAside, false, patch, tool,
         texts::PATCH_RUN_AS_ADMINISTRATOR_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Replace, false, patch, game,
         texts::FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Durable, false, restore, game,
         texts::FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Replace, true, patch, game,
         texts::FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Replace, false, patch, tool,
         texts::TOOL_FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::Create, true, patch, game, nullptr},
        {System::Windows, ErrorKind::AccessDenied, Step::Read, false, patch, game, nullptr},
        {System::Windows, ErrorKind::AccessDenied, Step::ReadOnly, false, patch, game,
         texts::WINDOWS_READ_ONLY_FILE_ADVICE},
        {System::Windows, ErrorKind::AccessDenied, Step::ReadOnly, true, restore, tool,
         texts::WINDOWS_READ_ONLY_FILE_ADVICE},
        {System::Windows, ErrorKind::InUse, Step::Read, false, patch, game,
         texts::FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::InUse, Step::OpenTarget, true, patch, game,
         texts::FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::InUse, Step::Read, false, patch, tool,
         texts::TOOL_FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::InUse, Step::OpenTarget, false, restore, tool,
         texts::TOOL_FILE_IN_USE_ADVICE},
        {System::Windows, ErrorKind::NotFound, Step::Create, false, patch, game,
         texts::PATCH_SECURITY_PROGRAM_ADVICE},
        {System::Windows, ErrorKind::NotFound, Step::Create, false, restore, game,
         texts::RESTORE_SECURITY_PROGRAM_ADVICE},
        {System::Windows, ErrorKind::NotFound, Step::Lock, false, patch, tool,
         texts::PATCH_SECURITY_PROGRAM_ADVICE},
        {System::Windows, ErrorKind::NotFound, Step::Lock, true, restore, tool,
         texts::RESTORE_SECURITY_PROGRAM_ADVICE},
        {System::Windows, ErrorKind::NotFound, Step::Read, false, patch, game, nullptr},
        {System::Windows, ErrorKind::WriteProtected, Step::Lock, false, patch, tool,
         texts::WRITE_PROTECTED_ADVICE},
        {System::Windows, ErrorKind::WriteProtected, Step::Create, true, restore, tool,
         texts::WRITE_PROTECTED_ADVICE},
        {System::Windows, ErrorKind::WriteProtected, Step::Create, false, patch, game,
         texts::GAME_WRITE_PROTECTED_ADVICE},
        {System::Windows, ErrorKind::WriteProtected, Step::OpenTarget, true, restore, game,
         texts::GAME_WRITE_PROTECTED_ADVICE},
        {System::Windows, ErrorKind::Other, Step::Create, false, patch, game, nullptr},
        {System::Linux, ErrorKind::AccessDenied, Step::OpenTarget, false, patch, game,
         texts::LINUX_READ_ONLY_FILE_ADVICE},
        {System::Linux, ErrorKind::AccessDenied, Step::Create, false, restore, game,
         texts::FOLDER_NOT_WRITABLE_ADVICE},
        {System::Linux, ErrorKind::AccessDenied, Step::Replace, true, patch, game,
         texts::FOLDER_NOT_WRITABLE_ADVICE},
        {System::Linux, ErrorKind::AccessDenied, Step::KeepAside, false, patch, tool,
         texts::FOLDER_NOT_WRITABLE_ADVICE},
        {System::Linux, ErrorKind::AccessDenied, Step::Read, false, patch, game, nullptr},
        {System::Linux, ErrorKind::WriteProtected, Step::Create, false, patch, tool,
         texts::WRITE_PROTECTED_ADVICE},
        {System::Linux, ErrorKind::WriteProtected, Step::Create, false, patch, game,
         texts::GAME_WRITE_PROTECTED_ADVICE},
        {System::Linux, ErrorKind::NotFound, Step::Create, false, patch, game, nullptr},
    };
    for (const Case& c : cases) {
        const std::string row = std::string(c.system == System::Windows ? "Windows" : "Linux") +
                                ", kind " + std::to_string(static_cast<int>(c.kind)) + ", step " +
                                std::to_string(static_cast<int>(c.step)) +
                                (c.elevated ? ", elevated" : "") +
                                (c.program == restore ? ", restore" : ", patch") +
                                (c.file == tool ? ", the tool's file" : ", the game's file");
        EXPECT_EQ(advice_for(c.system, c.kind, c.step, c.elevated, c.program, c.file),
                  c.advice != nullptr ? c.advice : "")
            << row;
    }
}

TEST(ReportTest, NamesThePlaceAndTheReasonInTheProgramsWords) {
    const std::string prefix = texts::ERROR_PREFIX;
    EXPECT_EQ(report_of(files::Failure("D:\\Tools\\x.bin", Step::Read, files::Reason::EndedEarly),
                        Program::Patch),
              prefix + "D:\\Tools\\x.bin: " + texts::ENDED_EARLY_REASON);
    const std::string no_backup = prefix + "D:\\Tools\\OuO_bkup.bin: " + texts::NO_BACKUP_REASON;
    EXPECT_EQ(report_of(Refused("D:\\Tools\\OuO_bkup.bin", Refused::NoBackup), Program::Restore),
              no_backup + "\n" + texts::LAUNCHER_REPAIR_ADVICE)
        << "nothing beside the tool holds the original";
    EXPECT_EQ(report_of(Refused("D:\\Tools\\OuO_bkup.bin", Refused::NoBackup,
                                {"D:\\Tools\\OuO_bkup.1.bin"}),
                        Program::Restore),
              no_backup + "\n" + texts::KEPT_BACKUPS_ADVICE + "D:\\Tools\\OuO_bkup.1.bin");
    EXPECT_EQ(report_of(Refused("D:\\x.bin", Refused::GameNotOurs), Program::Restore),
              on_one_line_if_it_fits(prefix + "D:\\x.bin", ": ", texts::GAME_NOT_OURS_REASON) +
                  "\n" + texts::GAME_NOT_OURS_ADVICE)
        << "the English is most likely in the game";
    EXPECT_EQ(report_of(Refused("D:\\x.bin", Refused::Damaged, {"D:\\Tools\\OuO_bkup.bin"}),
                        Program::Restore),
              prefix + "D:\\x.bin: " + texts::DAMAGED_COPIES_REASON + "\n" +
                  texts::DAMAGED_COPIES_ADVICE + "D:\\Tools\\OuO_bkup.bin\n" +
                  texts::LAUNCHER_REPAIR_ADVICE)
        << "the damaged copies named, and where else the English is";
    EXPECT_EQ(report_of(Refused("D:\\x.bin", Refused::NothingToUndo), Program::Restore),
              prefix + "D:\\x.bin: " + texts::NOTHING_TO_UNDO_REASON)
        << "nothing was lost: no repair to point to";
    const std::string system_failure =
        report_of(files::Failure("D:\\x.bin", Step::Read, os::ACCESS_DENIED), Program::Patch);
    const std::string number = " (" + std::to_string(os::ACCESS_DENIED) + ")";
    EXPECT_EQ(
        system_failure.rfind(prefix + "D:\\x.bin: " + os::describe(os::ACCESS_DENIED) + number, 0),
        0u)
        << "the system's words and the error's number, on both systems: " << system_failure;
    // What has no path names what the step was about.
    EXPECT_EQ(report_of(files::Failure("", Step::Input, os::ACCESS_DENIED), Program::Patch)
                  .rfind(prefix + texts::STANDARD_INPUT + ": ", 0),
              0u);
    EXPECT_EQ(report_of(files::Failure("", Step::OwnFile, os::ACCESS_DENIED), Program::Patch)
                  .rfind(prefix + texts::OWN_FILE + ": ", 0),
              0u);
    EXPECT_EQ(report_of(InputEnded(), Program::Patch),
              prefix + texts::STANDARD_INPUT + ": " + texts::INPUT_ENDED_REASON);
    EXPECT_EQ(report_of(std::runtime_error("thread failed"), Program::Patch),
              prefix + texts::UNEXPECTED_REASON + "（thread failed）")
        << "anything else in the program's words, the library's in brackets";
}

// A console 80 columns wide: a path that leaves no room for what follows it on its line is
// followed by a line break, never broken by the console in the middle of a word.
TEST(ReportTest, PutsWhatFollowsALongPathOnTheNextLine) {
    const std::string prefix = texts::ERROR_PREFIX;
    const std::string game =
        "C:\\Program Files (x86)\\Quorlan Games\\Tarnwick\\live\\PatcherData\\PatchableFiles\\"
        "GamePlayData\\LocalizedText_en_us.bin";
    EXPECT_EQ(report_of(Refused(game, Refused::NothingToUndo), Program::Restore),
              prefix + game + "\n" + texts::NOTHING_TO_UNDO_REASON);
    // Several paths: one a line, as none is broken in the middle.
    const std::string kept = "D:\\遊戲工具\\ouo-patch 第二版\\OuO_bkup.1.bin";
    EXPECT_EQ(report_of(Refused("D:\\Tools\\OuO_bkup.bin", Refused::NoBackup, {kept, kept}),
                        Program::Restore),
              prefix + "D:\\Tools\\OuO_bkup.bin: " + texts::NO_BACKUP_REASON + "\n" +
                  texts::KEPT_BACKUPS_ADVICE + "\n" + kept + "\n" + kept);
    // Where the reason just fits, it stays on the path's line.
    std::string path = "D:\\";
    while (formats::columns_of(prefix + path + "x: " + texts::ENDED_EARLY_REASON) < 80) {
        path += "x";
    }
    EXPECT_EQ(
        report_of(files::Failure(path, Step::Read, files::Reason::EndedEarly), Program::Patch),
        prefix + path + ": " + texts::ENDED_EARLY_REASON);
    EXPECT_EQ(report_of(files::Failure(path + "x", Step::Read, files::Reason::EndedEarly),
                        Program::Patch),
              prefix + path + "x\n" + texts::ENDED_EARLY_REASON);
}

// What to do about a file held open depends on whose file it is: the game's is held by the game
// or its launcher; the tool's own, by whatever opened it beside the tool.
TEST(ReportTest, AdvisesByWhoseFileItIs) {
    const std::vector<std::string> tool_folders = {"D:\\Quorlan", "C:\\Users\\me\\ouo-patch"};
    const struct {
        std::string path;
        FileOf file;
    } cases[] = {
        {"D:\\Quorlan\\LocalizedText_en_us.bin", FileOf::Tool},
        {"D:\\Quorlan", FileOf::Tool},
        {"C:\\Users\\me\\ouo-patch\\OuO_installed.txt", FileOf::Tool},
        // Only beginning with a tool folder's text makes no file the tool's.
        {"D:\\Quorlan Games\\Tarnwick\\LocalizedText_en_us.bin", FileOf::Game},
        {"D:\\Games\\Quorlan Games\\LocalizedText_en_us.bin", FileOf::Game},
    };
    // A medium that takes no writes: the advice differs by whose file it is on both systems.
    const os::Error write_protected = os::THIS_SYSTEM == os::System::Windows ? 19 : 30;
    ASSERT_EQ(os::kind_of(write_protected), ErrorKind::WriteProtected);
    for (const auto& c : cases) {
        const std::string report = report_of(files::Failure(c.path, Step::Replace, write_protected),
                                             Program::Patch, tool_folders);
        const std::string advice = c.file == FileOf::Tool ? texts::WRITE_PROTECTED_ADVICE
                                                          : texts::GAME_WRITE_PROTECTED_ADVICE;
        EXPECT_EQ(report.substr(report.size() - advice.size()), advice) << c.path;
    }
}

}  // namespace
