#include "wine.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "run_program.hpp"

namespace fs = std::filesystem;

namespace wine {

const char* const LOADER = "/usr/lib/wine/wine64";

namespace {

const char* const SERVER = "/usr/lib/wine/wineserver";

fs::path folder_for(bool as_nobody) {
    return fs::temp_directory_path() /
           ("ouo-e2e-wine-" + std::to_string(getpid()) + (as_nobody ? "-nobody" : ""));
}

std::string shell_prefix(bool as_nobody) {
    std::string command;
    if (as_nobody && getuid() == 0) {
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    command += "env";
    for (const std::string& variable : environment(as_nobody)) {
        command += " '" + variable + "'";
    }
    return command + " ";
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

void remove_prefix(bool as_nobody) {
    std::system((shell_prefix(as_nobody) + SERVER + " -k >/dev/null 2>&1").c_str());
    std::error_code ignored;
    fs::remove_all(folder_for(as_nobody), ignored);
}

void remove_prefixes() {
    for (bool as_nobody : {false, true}) {
        if (fs::exists(folder_for(as_nobody))) {
            remove_prefix(as_nobody);
        }
    }
}

// A new prefix with a persistent server and Wine's own services already running, all with their
// output sent nowhere. Otherwise the server and the services that a test's run starts inherit
// that run's output pipes and hold them open long after the program ended.
void make_prefix(bool as_nobody) {
    const fs::path folder = folder_for(as_nobody);
    fs::create_directories(folder / "home");
    if (as_nobody && getuid() == 0) {
        shell("chown -R 65534:65534 '" + folder.string() + "'");
    }
    shell(shell_prefix(as_nobody) + LOADER + " wineboot -i >/dev/null 2>&1");
    shell(shell_prefix(as_nobody) + SERVER + " -w");
    fs::remove(folder / "prefix" / "dosdevices" / "z:");
    shell(shell_prefix(as_nobody) + SERVER + " -p >/dev/null 2>&1");
    shell(shell_prefix(as_nobody) + LOADER + " wineboot </dev/null >/dev/null 2>&1");
}

}  // namespace

fs::path prefix_for(bool as_nobody) {
    static bool made[2] = {false, false};
    if (!made[as_nobody]) {
        if (!made[0] && !made[1]) {
            std::atexit(remove_prefixes);
        }
        make_prefix(as_nobody);
        made[as_nobody] = true;
    }
    return folder_for(as_nobody) / "prefix";
}

std::vector<std::string> environment(bool as_nobody) {
    const fs::path folder = folder_for(as_nobody);
    return {"WINEPREFIX=" + (folder / "prefix").string(), "HOME=" + (folder / "home").string(),
            "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY="};
}

}  // namespace wine
