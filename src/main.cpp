// ouo-patch: installs the replacement LocalizedText_en_us.bin that lies beside the program into
// the game below "Quorlan Games", after saving the game's own file as OuO_bkup.bin beside the
// program.
#include <exception>
#include <optional>
#include <string>

#include "host/host.hpp"
#include "install_search.hpp"
#include "text_swap.hpp"

namespace {

const char* const NOT_FOUND_NOTICE = "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下";
const char* const EXAMPLE_PATH = "C:\\Program Files (x86)\\Quorlan Games";
const char* const PROMPT = "\n\n在下面輸入Quorlan Games路徑";
const char* const REFUSAL = "\n\n\n不行不行再來";
const char* const COMPLETION = "完成嘍OuO";
const char* const ERROR_PREFIX = "錯誤：";

// Asks at the console until the user types a path at which something exists, and returns it
// exactly as typed.
std::string ask_for_install_folder() {
    while (true) {
        host::write_line(NOT_FOUND_NOTICE);
        host::write_line(EXAMPLE_PATH);
        host::write_line(PROMPT);
        std::string typed = host::read_line();
        if (host::probe_path(typed)) {
            return typed;
        }
        host::write_line(REFUSAL);
    }
}

int run_patch() {
    host::prepare_process();
    const std::string CURRENT_DIR = host::get_program_folder();
    std::optional<std::string> res = get_quorlan_path();
    if (!res) {
        res = ask_for_install_folder();
    }
    replace_the_bin(*res, CURRENT_DIR);
    host::write_line(COMPLETION);
    return 0;
}

int run_and_report() {
    try {
        return run_patch();
    } catch (const std::exception& failure) {
        host::write_error_line(ERROR_PREFIX + std::string(failure.what()));
        return 1;
    }
}

}  // namespace

// The program takes no arguments; whatever is on the command line is ignored.
#ifdef _WIN32
int wmain() {
    return run_and_report();
}
#else
int main() {
    return run_and_report();
}
#endif
