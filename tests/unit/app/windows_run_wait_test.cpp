// A run that waits for another one of the same user says which: "another folder's" only when it
// holds its own folder's lock, for a run from the same folder would then wait at that lock. Where
// its folder refuses the lock (a write-protected medium, a folder the user may not write), the
// other run may be from this folder too. The waits are bounded, so this runs alone.
#include <windows.h>

#include <chrono>

#include "app/run.hpp"
#include "app/texts.hpp"
#include "core/game_layout.hpp"
#include "files/run_lock.hpp"
#include "os/files.hpp"
#include "os/process.hpp"
#include "support.hpp"
#include "win32_seam.hpp"

namespace {

// Standard output, sent to a file until the end of the scope.
class CapturedOutput {
  public:
    explicit CapturedOutput(const fs::path& file)
        : saved_(GetStdHandle(STD_OUTPUT_HANDLE)),
          file_(CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, 0, nullptr)) {
        SetStdHandle(STD_OUTPUT_HANDLE, file_);
    }
    ~CapturedOutput() {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(file_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

  private:
    HANDLE saved_;
    HANDLE file_;
};

using WindowsRunWaitTest = TempFolderTest;

TEST_F(WindowsRunWaitTest, SaysAnotherFolderOnlyWhereItHoldsItsOwnFoldersLock) {
    const std::optional<std::string> data = os::user_data_folder();
    ASSERT_TRUE(data);
    const files::Place user = files::joined(files::native_place(*data), USER_FOLDER_NAME);
    ASSERT_EQ(os::make_folders(files::native_path(user)), 0u);
    // Another run, of this user, from some folder.
    const files::RunLock other = files::RunLock::take(user, std::chrono::seconds(1), [] {});

    const struct {
        const char* name;
        DWORD lock_error;  // of the run's own folder's lock; 0 for none
        const char* notice;
    } cases[] = {
        {"its own folder locked", 0, texts::USER_WAITING_NOTICE},
        {"its folder refusing the lock", ERROR_ACCESS_DENIED, texts::ANOTHER_RUN_WAITING_NOTICE},
    };
    for (const auto& c : cases) {
        if (c.lock_error != 0) {
            // The run's own folder's lock: the first lock file it creates.
            seam::inject(1, 1, seam::Fault::Fail, c.lock_error, "CreateFileW", "OuO_lock.tmp");
        }
        int status = 0;
        {
            const CapturedOutput out(root / "out");
            ::Run run(Program::Restore, std::chrono::milliseconds(300));
            status = run_and_report(run, [&run] { run.start(); });
        }
        seam::inject(0, 0, seam::Fault::Fail);
        EXPECT_EQ(status, 1) << c.name << ": it gave up";
        EXPECT_EQ(read_file(root / "out"), std::string(c.notice) + "\r\n") << c.name;
    }
}

}  // namespace
