#include "sandbox.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "formats/fingerprint.hpp"
#include "formats/originals_index.hpp"
#include "wine.hpp"

namespace {

std::string required_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set: run the tests through ctest");
    }
    return value;
}

// Points the prefix's drive links at the test's drives. C: stays: Wine keeps its system there.
void set_drive_links(const fs::path& prefix, const std::map<char, fs::path>& drives) {
    const fs::path devices = prefix / "dosdevices";
    for (const fs::directory_entry& entry : fs::directory_iterator(devices)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 2 && name[1] == ':' && name != "c:") {
            fs::remove(entry.path());
        }
    }
    for (const auto& [letter, folder] : drives) {
        if (letter != 'c') {
            fs::create_directory_symlink(folder, devices / (std::string(1, letter) + ":"));
        }
    }
}

}  // namespace

void SandboxTest::SetUp() {
    TempFolderTest::SetUp();
    runner = required_env("OUO_RUNNER");
    // The Wine prefixes last for all the cases: what the programs keep in the user's own folder
    // must not pass from one case to the next.
    if (under_wine()) {
        wine::forget_user_data();
    }
    if (!under_wine()) {
        fs::create_directories(root / "prefix" / "dosdevices");
        fs::create_directory_symlink(drive('c'), root / "prefix" / "dosdevices" / "c:");
    }
    // The working folder lies on a drive of its own, so that Wine can start the program in it.
    elsewhere = drive('w') / "elsewhere";
    fs::create_directories(elsewhere);
    // A decoy in the working folder: the program must use the one beside itself.
    write_file(elsewhere / "LocalizedText_en_us.bin", "decoy in the working folder");
    place_program("D:\\Tools", "new text");
}

fs::path SandboxTest::drive(char letter) {
    auto found = drives.find(letter);
    if (found == drives.end()) {
        const fs::path folder = root / "drives" / std::string(1, letter);
        fs::create_directories(folder);
        found = drives.emplace(letter, folder).first;
    }
    return found->second;
}

void SandboxTest::break_drive(char letter) {
    drives[letter] = root / "no medium";
}

fs::path SandboxTest::folder_of(const std::string& path_text) {
    std::string below = path_text.substr(2);
    for (char& c : below) {
        if (c == '\\') {
            c = '/';
        }
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path_text[0])));
    return drive(letter) / fs::u8path(below.empty() ? "." : below.substr(1));
}

std::string SandboxTest::shown(const std::string& path_text) {
    return under_wine() ? path_text : text_of(folder_of(path_text));
}

void SandboxTest::place_program(const std::string& folder_text, const std::string& replacement) {
    if (!program_file.empty()) {
        fs::remove(program_file);
        fs::remove(restore_file);
        fs::remove(program_folder / "LocalizedText_en_us.bin");
    }
    program_folder = folder_of(folder_text);
    fs::create_directories(program_folder);
    const std::string separator = folder_text.back() == '\\' ? "" : "\\";
    const auto place = [&](const char* variable, fs::path& file, std::string& text) {
        const fs::path built = required_env(variable);
        file = program_folder / built.filename();
        text = folder_text + separator + built.filename().string();
        fs::copy_file(built, file, fs::copy_options::overwrite_existing);
    };
    place("OUO_PROGRAM", program_file, program_text);
    place("OUO_RESTORE_PROGRAM", restore_file, restore_text);
    write_file(program_folder / "LocalizedText_en_us.bin", replacement);
}

fs::path SandboxTest::game_file(const std::string& install_text) {
    return folder_of(install_text) / GAME_DATA_FOLDER / GAME_FILE_NAME;
}

fs::path SandboxTest::make_game(const std::string& install_text, const std::string& game_bytes) {
    const fs::path file = game_file(install_text);
    write_file(file, game_bytes);
    return file;
}

Outcome SandboxTest::run(const std::string& input, const std::vector<std::string>& args,
                         bool as_nobody) {
    Launch launch = launch_with(input);
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.as_nobody = as_nobody;
    return run(launch);
}

Outcome SandboxTest::run_restore(const std::string& input) {
    return run(launch_with(input, true));
}

Launch SandboxTest::launch_with(const std::string& input, bool restore) const {
    Launch launch;
    launch.working_folder = text_of(elsewhere);
    launch.input = input;
    const fs::path& file = restore ? restore_file : program_file;
    if (under_wine()) {
        launch.argv = wine::command();
        launch.argv.push_back(restore ? restore_text : program_text);
    } else {
        launch.argv = {text_of(file)};
    }
    return launch;
}

std::vector<std::string> SandboxTest::link_drives(bool as_nobody) {
    if (under_wine()) {
        set_drive_links(wine::prefix_for(as_nobody), drives);
        return wine::environment(as_nobody);
    }
    set_drive_links(root / "prefix", drives);
    // The user's own folder of the tool lies in the case's folder, as the record every tool folder
    // of the user shares; it is the ordinary user's when the program runs as one.
    const fs::path user_data = root / (as_nobody ? "user data of nobody" : "user data");
    if (as_nobody && getuid() == 0 && !fs::exists(user_data)) {
        fs::create_directories(user_data);
        lchown(user_data.c_str(), NOBODY, NOBODY);
    }
    return {"WINEPREFIX=" + text_of(root / "prefix"), "XDG_DATA_HOME=" + text_of(user_data)};
}

fs::path SandboxTest::user_folder(bool as_nobody) const {
    if (under_wine()) {
        return wine::user_data_folder(as_nobody) / "ouo-patch";
    }
    return root / (as_nobody ? "user data of nobody" : "user data") / "ouo-patch";
}

Outcome SandboxTest::run(Launch launch) {
    const std::vector<std::string> machine = link_drives(launch.as_nobody);
    launch.env.insert(launch.env.begin(), machine.begin(), machine.end());
    return run_program(launch);
}

std::string SandboxTest::users_copy_of(const std::string& original) const {
    formats::Fingerprinting fingerprinting;
    fingerprinting.add(original.data(), original.size());
    const std::string name = formats::original_file_name(fingerprinting.result());
    if (!under_wine()) {
        return text_of(user_folder() / "originals" / name);
    }
    const passwd* user = getpwuid(getuid());
    return std::string("C:\\users\\") + user->pw_name + "\\AppData\\Local\\ouo-patch\\originals\\" +
           name;
}

std::string SandboxTest::lines(const std::string& text) const {
    if (!under_wine()) {
        return text;
    }
    std::string windows;
    for (char c : text) {
        windows += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return windows;
}

std::set<fs::path> SandboxTest::partial_files() const {
    return partial_files_below(root);
}
