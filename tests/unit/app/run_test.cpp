// A run holds its locks, on the program's folder and on the user's folder of the tool, from its
// start to its end: another run that comes meanwhile finds both taken, and after it, neither.
#include "app/run.hpp"

#include <gtest/gtest.h>

#include "files/failure.hpp"
#include "support.hpp"
#ifndef _WIN32
#include "scoped_variable.hpp"
#endif

namespace {

// Whether another run would find the folder locked now.
bool is_locked(const files::Place& folder) {
    try {
        files::RunLock::take(folder, std::chrono::milliseconds(0), [] {});
        return false;
    } catch (const files::Failure& failure) {
        EXPECT_EQ(failure.reason(), files::Reason::StillLocked) << failure.what();
        return true;
    }
}

using RunTest = TempFolderTest;

TEST_F(RunTest, HoldsBothLocksFromItsStartToItsEnd) {
#ifndef _WIN32
    // The user's folder of the tool in the test's own folder. (Windows names it whatever the
    // environment says: under Wine it lies in the test prefix, which is the test command's own.)
    const ScopedVariable user_data("XDG_DATA_HOME", text_of(root / "user data"));
#endif
    files::Place program_folder;
    std::optional<files::Place> user_folder;
    {
        ::Run run(Program::Restore);
        program_folder = run.start();
        user_folder = run.user_folder();
        ASSERT_TRUE(user_folder) << "the user's folder of the tool is made at the start";
        EXPECT_TRUE(is_locked(program_folder));
        EXPECT_TRUE(is_locked(*user_folder));
    }
    EXPECT_FALSE(is_locked(program_folder));
    EXPECT_FALSE(is_locked(*user_folder));
}

}  // namespace
