#include "patch_run.hpp"

#include <exception>
#include <optional>

#include "install_search.hpp"

namespace {

const char* const NOT_FOUND_NOTICE = "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下";
const char* const EXAMPLE_PATH = "C:\\Program Files (x86)\\Quorlan Games";
const char* const PROMPT = "\n\n在下面輸入Quorlan Games路徑";
const char* const REFUSAL = "\n\n\n不行不行再來";
const char* const ERROR_PREFIX = "錯誤：";

// Asks at the console until the user types a path at which something exists, and returns it
// exactly as typed, on the machine that a typed path names.
host::Place ask_for_install_folder() {
    while (true) {
        host::write_line(NOT_FOUND_NOTICE);
        host::write_line(EXAMPLE_PATH);
        host::write_line(PROMPT);
        const std::string line = host::read_line();
        // The drives are looked at afresh for each line: one may have been added meanwhile.
        const host::Place typed{host::default_machine(), line};
        if (host::probe_path(typed)) {
            return typed;
        }
        host::write_line(REFUSAL);
    }
}

}  // namespace

std::string start_run() {
    const std::string program_folder = host::get_program_folder();
    host::take_run_lock(program_folder, LONGEST_LOCK_WAIT);
    return program_folder;
}

host::Place find_install_folder() {
    std::optional<host::Place> res = get_quorlan_path();
    return res ? *res : ask_for_install_folder();
}

int run_and_report(const std::function<void()>& work) {
    host::prepare_process();
    int status = 0;
    try {
        work();
    } catch (const std::exception& failure) {
        host::write_error_line(ERROR_PREFIX + std::string(failure.what()));
        status = 1;
    }
    host::end_process();
    return status;
}
