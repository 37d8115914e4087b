// ouo-restore: puts the game's original text back, from the OuO_bkup.bin that ouo-patch saved
// beside itself. It finds the game as ouo-patch does, and keeps the backup.
#include <string>

#include "patch_run.hpp"
#include "text_restore.hpp"

namespace {

const char* const RESTORED_COMPLETION = "還原完成嘍OuO";
const char* const ALREADY_RESTORED_NOTICE = "遊戲的檔案已經和備份一樣，不用還原OuO";

void restore() {
    const std::string program_folder = start_run();
    const host::Place install_folder = find_install_folder();
    const bool restored = restore_the_bin(install_folder, program_folder);
    host::write_line(restored ? RESTORED_COMPLETION : ALREADY_RESTORED_NOTICE);
}

}  // namespace

// Like ouo-patch, it takes no arguments.
#ifdef _WIN32
int wmain() {
    return run_and_report(restore);
}
#else
int main() {
    return run_and_report(restore);
}
#endif
