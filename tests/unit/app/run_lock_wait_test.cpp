// A run that waits for another in its folder says so, and gives up after its longest wait with
// the reason in the programs' words. The wait is bounded, so this runs alone.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/console_lines.hpp"
#include "app/run.hpp"
#include "app/texts.hpp"
#include "os/process.hpp"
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

using RunLockWaitTest = TempFolderTest;

TEST_F(RunLockWaitTest, GivesUpAfterTheLongestWaitWithTheReason) {
    std::string folder;
    ASSERT_EQ(os::get_program_folder(folder), 0u);
    const files::RunLock other_run =
        files::RunLock::take(files::native_place(folder), std::chrono::seconds(1), [] {});
    ASSERT_TRUE(other_run.held());

    int status = -1;
    {
        const CapturedStream out(STDOUT_FILENO, root / "out");
        const CapturedStream err(STDERR_FILENO, root / "err");
        ::Run run(Program::Patch, std::chrono::milliseconds(300));
        status = run_and_report(run, [&run] { run.start(); });
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_file(root / "out"), std::string(texts::WAITING_NOTICE) + "\n");
    // The reason follows the folder on its line, or on the next where the folder's path is long.
    EXPECT_EQ(read_file(root / "err"), on_one_line_if_it_fits(texts::ERROR_PREFIX + folder, ": ",
                                                              texts::STILL_LOCKED_REASON) +
                                           "\n");
}

}  // namespace
