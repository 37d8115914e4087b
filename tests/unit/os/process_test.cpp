// Where the program lies, as the system says: beside its own file, whatever the working folder.
#include "os/process.hpp"
#include "support.hpp"
#include "this_program.hpp"

namespace {

using ProcessTest = TempFolderTest;

TEST_F(ProcessTest, TheProgramFolderIsWhereTheProgramLiesNotTheWorkingFolder) {
    const fs::path working = fs::current_path();
    fs::current_path(root);
    std::string folder;
    const os::Error error = os::get_program_folder(folder);
    fs::current_path(working);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(folder, folder_of_this_program());
}

}  // namespace
