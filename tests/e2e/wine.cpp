#include "wine.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace wine {

namespace {

fs::path folder_for(bool as_nobody) {
    return fs::temp_directory_path() /
           ("ouo-e2e-wine-" + std::to_string(getpid()) + (as_nobody ? "-nobody" : ""));
}

// The project's one recipe for Wine (scripts/wine.sh), run as a command. The ordinary user runs it
// too, who may not enter the checkout (a clone in root's home folder): it runs a copy that anyone
// may read.
const fs::path& recipe_copy() {
    static const fs::path copy = [] {
        const fs::path readable = folder_for(false).string() + "-recipe.sh";
        fs::copy_file(OUO_WINE_RECIPE, readable, fs::copy_options::overwrite_existing);
        fs::permissions(readable,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        return readable;
    }();
    return copy;
}

std::string recipe(const std::string& arguments) {
    return "bash '" + recipe_copy().string() + "' " + arguments;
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

// What the command prints, a line each.
std::vector<std::string> output_lines(const std::string& command) {
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (pclose(output) != 0 || lines.empty()) {
        throw std::runtime_error("failed: " + command);
    }
    return lines;
}

void remove_prefix(bool as_nobody) {
    std::system((shell_prefix(as_nobody) + recipe("wine_stop")).c_str());
    std::error_code ignored;
    fs::remove_all(folder_for(as_nobody), ignored);
}

void remove_prefixes() {
    for (bool as_nobody : {false, true}) {
        if (fs::exists(folder_for(as_nobody))) {
            remove_prefix(as_nobody);
        }
    }
    std::error_code ignored;
    fs::remove(folder_for(false).string() + "-recipe.sh", ignored);
}

// Wine refuses a prefix that belongs to someone else: the ordinary user's is theirs from the
// start.
void make_prefix(bool as_nobody) {
    const fs::path folder = folder_for(as_nobody);
    fs::create_directories(folder / "home");
    if (as_nobody && getuid() == 0) {
        shell("chown -R 65534:65534 '" + folder.string() + "'");
    }
    shell(shell_prefix(as_nobody) + recipe("wine_start no-z"));
}

}  // namespace

const std::vector<std::string>& command() {
    static const std::vector<std::string> words = output_lines(recipe("wine_command"));
    return words;
}

fs::path prefix_for(bool as_nobody) {
    static bool made[2] = {false, false};
    if (!made[as_nobody]) {
        if (!made[0] && !made[1]) {
            // The removal at exit runs the recipe's copy: made first, it is destroyed only after
            // the removal has run.
            recipe_copy();
            std::atexit(remove_prefixes);
        }
        make_prefix(as_nobody);
        made[as_nobody] = true;
    }
    return folder_for(as_nobody) / "prefix";
}

fs::path user_data_folder(bool as_nobody) {
    // Wine names the user's profile after the user who runs it.
    const passwd* user = getpwuid(as_nobody && getuid() == 0 ? 65534 : getuid());
    return prefix_for(as_nobody) / "drive_c" / "users" / (user != nullptr ? user->pw_name : "") /
           "AppData" / "Local";
}

void forget_user_data() {
    for (bool as_nobody : {false, true}) {
        if (fs::exists(folder_for(as_nobody) / "prefix")) {
            std::error_code ignored;
            fs::remove_all(user_data_folder(as_nobody) / "ouo-patch", ignored);
        }
    }
}

std::vector<std::string> environment(bool as_nobody) {
    const fs::path folder = folder_for(as_nobody);
    std::vector<std::string> variables =
        output_lines(recipe("wine_variables '" + (folder / "prefix").string() + "'"));
    variables.push_back("HOME=" + (folder / "home").string());
    return variables;
}

}  // namespace wine
