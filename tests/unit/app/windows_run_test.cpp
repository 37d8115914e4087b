// A run on Windows whose program folder refuses the run's lock file: on a medium that takes no
// writes (Windows says 19, ERROR_WRITE_PROTECT), or where controlled folder access blocks new files
// (it says "not found", 2 or at times 3). Wine never does either, so the test seam says it. The
// restore, which only reads there, goes on and puts the original back; the install stops before
// it writes anything, and says what to do.
#include <windows.h>

#include "app/report.hpp"
#include "app/run.hpp"
#include "app/texts.hpp"
#include "core/text_restore.hpp"
#include "files/failure.hpp"
#include "os/errors.hpp"
#include "places.hpp"
#include "win32_seam.hpp"

namespace {

struct RefusedLock {
    const char* name;
    DWORD error;
    const char* install_advice;
};

const RefusedLock REFUSED_LOCKS[] = {
    {"a write-protected medium", ERROR_WRITE_PROTECT, texts::WRITE_PROTECTED_ADVICE},
    {"controlled folder access (2)", ERROR_FILE_NOT_FOUND, texts::PATCH_SECURITY_PROGRAM_ADVICE},
    {"controlled folder access (3)", ERROR_PATH_NOT_FOUND, texts::PATCH_SECURITY_PROGRAM_ADVICE},
};

// Whether the report's last lines are the advice, after the report's own line or lines.
bool ends_with_advice(const std::string& report, const char* advice) {
    const std::string lines = "\n" + std::string(advice);
    return report.size() > lines.size() &&
           report.compare(report.size() - lines.size(), lines.size(), lines) == 0;
}

class WindowsRunTest : public TempFolderTest {
  protected:
    void TearDown() override {
        seam::inject(0, 0, seam::Fault::Fail);
        TempFolderTest::TearDown();
    }

    static void refuse_the_lock(DWORD error) {
        seam::inject(1, 1, seam::Fault::Fail, error, "CreateFileW", "OuO_lock.tmp");
    }
};

TEST_F(WindowsRunTest, WhereTheFolderRefusesTheLockTheRestoreGoesOnAndPutsTheOriginalBack) {
    const fs::path tools = root / "Tools";
    const fs::path install = root / "Quorlan Games";
    for (const RefusedLock& refused : REFUSED_LOCKS) {
        write_file(tools / "OuO_bkup.bin", "EN1");
        write_file(tools / "LocalizedText_en_us.bin", "ZH1");
        write_file(install / GAME_DATA_FOLDER / GAME_FILE_NAME, "ZH1");

        refuse_the_lock(refused.error);
        ::Run run(Program::Restore);
        EXPECT_NO_THROW(run.start()) << refused.name;
        EXPECT_EQ(seam::faulted_call(), "CreateFileW") << refused.name << ": the lock was refused";
        EXPECT_EQ(restore_the_bin(place_of(install), place_of(tools), run.user_folder()).how,
                  Restored::PutBack)
            << refused.name;
        EXPECT_EQ(read_file(install / GAME_DATA_FOLDER / GAME_FILE_NAME), "EN1") << refused.name;
    }
}

TEST_F(WindowsRunTest, WhereTheFolderRefusesTheLockTheInstallStopsWithTheAdvice) {
    for (const RefusedLock& refused : REFUSED_LOCKS) {
        refuse_the_lock(refused.error);
        ::Run run(Program::Patch);
        try {
            run.start();
            ADD_FAILURE() << refused.name << ": the install went on";
        } catch (const files::Failure& failure) {
            EXPECT_EQ(failure.step(), files::Step::Lock) << refused.name;
            EXPECT_EQ(failure.error(), static_cast<os::Error>(refused.error)) << refused.name;
            const std::string report = report_of(failure, Program::Patch, run.tool_folders());
            EXPECT_TRUE(ends_with_advice(report, refused.install_advice))
                << refused.name << ": " << report;
        }
    }
}

// The game's drive takes no writes: the new file beside the game's fails with 19, and the advice
// is about the game's drive, never to move the tool, which would not help.
TEST_F(WindowsRunTest, WhereTheGamesDriveTakesNoWritesTheAdviceIsAboutTheGamesDrive) {
    const fs::path tools = root / "Tools";
    const fs::path install = root / "Quorlan Games";
    const fs::path game = install / GAME_DATA_FOLDER / GAME_FILE_NAME;
    write_file(tools / "OuO_bkup.bin", "EN1");
    write_file(tools / "LocalizedText_en_us.bin", "ZH1");
    write_file(game, "ZH1");
    const std::vector<std::string> tool_folders = {text_of(tools)};
    // Each CreateFileW in turn meets 19, until the one that creates the new file beside the game's.
    for (unsigned long n = 1; n < 20; ++n) {
        seam::inject(n, 1, seam::Fault::Fail, ERROR_WRITE_PROTECT, "CreateFileW");
        try {
            restore_the_bin(place_of(install), place_of(tools), std::nullopt);
            ADD_FAILURE() << "the restore went on past every refused write";
            return;
        } catch (const files::Failure& failure) {
            if (failure.step() != files::Step::Create) {
                continue;
            }
            EXPECT_EQ(fs::u8path(failure.path()), game) << failure.path();
            const std::string report = report_of(failure, Program::Restore, tool_folders);
            EXPECT_TRUE(ends_with_advice(report, texts::GAME_WRITE_PROTECTED_ADVICE)) << report;
            EXPECT_EQ(read_file(game), "ZH1");
            return;
        }
    }
    ADD_FAILURE() << "no write met the write protection";
}

}  // namespace
