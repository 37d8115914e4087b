// The process on Linux: it finds itself through /proc/self/exe, and the user's data folder as the
// XDG base directories say.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/linux/folders.hpp"
#include "os/paths.hpp"
#include "os/process.hpp"

namespace os {

void prepare_process() {}

Error get_program_folder(std::string& folder) {
    char* program = realpath("/proc/self/exe", nullptr);
    if (program == nullptr) {
        return static_cast<Error>(errno);
    }
    folder = folder_of(program);
    std::free(program);
    return 0;
}

bool is_elevated() {
    return geteuid() == 0;
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> user_data_folder() {
    // Only an absolute XDG_DATA_HOME counts, as the XDG base directories are defined.
    const std::optional<std::string> data_home = environment_variable("XDG_DATA_HOME");
    if (data_home && data_home->front() == '/') {
        return data_home;
    }
    const std::string home = home_folder();
    if (home.empty() || home.front() != '/') {
        return std::nullopt;
    }
    return home + "/.local/share";
}

unsigned long process_id() {
    return static_cast<unsigned long>(getpid());
}

// A thread waiting in a Linux call cannot be woken from outside; the process still ends.
std::intptr_t this_thread_for_cancelling() {
    return 0;
}

void cancel_waiting_io(std::intptr_t) {}

void release_thread(std::intptr_t) {}

}  // namespace os
