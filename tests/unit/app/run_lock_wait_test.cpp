// A run that waits for another in its folder, or for another of this user's runs in the user's
// folder of the tool, says so, and gives up after its longest wait with the reason in the
// programs' words. The wait is bounded, so this runs alone.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/console_lines.hpp"
#include "app/run.hpp"
#include "app/texts.hpp"
#include "core/game_layout.hpp"
#include "os/files.hpp"
#include "os/process.hpp"
#include "scoped_variable.hpp"
#include "support.hpp"

namespace {

// Standard output or error, sent to a file until the end of the scope.
class CapturedStream {
  public:
    CapturedStream(int fd, const fs::path& file) : fd_(fd), saved_(dup(fd)) {
        std::FILE* out = std::fopen(file.c_str(), "w");
        dup2(fileno(out), fd);
        std::fclose(out);
    }
    ~CapturedStream() {
        dup2(saved_, fd_);
        close(saved_);
    }

  private:
    int fd_;
    int saved_;
};

class RunLockWaitTest : public TempFolderTest {
  protected:
    // The run's exit status, with what it printed in root/out and root/err, while another run
    // holds the folder's lock.
    int run_while_another_holds(const files::Place& folder) {
        const files::RunLock other_run =
            files::RunLock::take(folder, std::chrono::seconds(1), [] {});
        EXPECT_TRUE(other_run.held());
        const CapturedStream out(STDOUT_FILENO, root / "out");
        const CapturedStream err(STDERR_FILENO, root / "err");
        ::Run run(Program::Patch, std::chrono::milliseconds(300));
        return run_and_report(run, [&run] { run.start(); });
    }

    // The report of a folder still locked: the reason follows the folder on its line, or on the
    // next where the folder's path is long.
    static std::string still_locked(const std::string& folder) {
        return on_one_line_if_it_fits(texts::ERROR_PREFIX + folder, ": ",
                                      texts::STILL_LOCKED_REASON) +
               "\n";
    }
};

TEST_F(RunLockWaitTest, GivesUpAfterTheLongestWaitWithTheReason) {
    std::string folder;
    ASSERT_EQ(os::get_program_folder(folder), 0u);
    EXPECT_EQ(run_while_another_holds(files::native_place(folder)), 1);
    EXPECT_EQ(read_file(root / "out"), std::string(texts::WAITING_NOTICE) + "\n");
    EXPECT_EQ(read_file(root / "err"), still_locked(folder));
}

// Another run of this user, from another folder, holds the user's folder of the tool: the run
// never goes on beside it, whose record and copies it would share.
TEST_F(RunLockWaitTest, GivesUpOnTheUsersFolderAsOnItsOwn) {
    const ScopedVariable data("XDG_DATA_HOME", text_of(root / "user data"));
    const files::Place user =
        files::joined(files::native_place(text_of(root / "user data")), USER_FOLDER_NAME);
    ASSERT_EQ(os::make_folders(files::native_path(user)), 0u);
    EXPECT_EQ(run_while_another_holds(user), 1);
    EXPECT_EQ(read_file(root / "out"), std::string(texts::USER_WAITING_NOTICE) + "\n");
    EXPECT_EQ(read_file(root / "err"), still_locked(user.path));
}

}  // namespace
