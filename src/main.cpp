// ouo-patch: installs the replacement LocalizedText_en_us.bin that lies beside the program into
// the game below "Quorlan Games", after saving the game's own file as OuO_bkup.bin beside the
// program.
#include <string>

#include "patch_run.hpp"
#include "text_swap.hpp"

namespace {

const char* const COMPLETION = "完成嘍OuO";

// CURRENT_DIR, res, get_quorlan_path and replace_the_bin keep the names this program has always
// had; CURRENT_DIR is the program's own folder, never the working folder.
void patch() {
    const std::string CURRENT_DIR = start_run();
    const host::Place res = find_install_folder();
    replace_the_bin(res, CURRENT_DIR);
    host::write_line(COMPLETION);
}

}  // namespace

// The program takes no arguments; whatever is on the command line is ignored.
#ifdef _WIN32
int wmain() {
    return run_and_report(patch);
}
#else
int main() {
    return run_and_report(patch);
}
#endif
