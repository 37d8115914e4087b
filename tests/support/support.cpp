#include "support.hpp"

#include <fstream>
#include <random>
#include <sstream>

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string utf16_with_mark(const std::string& ascii, bool little_endian) {
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

std::set<fs::path> partial_files_below(const fs::path& folder) {
    std::set<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".ouo-partial") != std::string::npos) {
            found.insert(entry.path());
        }
    }
    return found;
}

void TempFolderTest::SetUp() {
    std::random_device random;
    root = fs::temp_directory_path() / ("ouo-test-" + std::to_string(random()));
    fs::create_directories(root);
}

void TempFolderTest::TearDown() {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}
