// The host on Linux. Drive letters are those of Wine, so that a game installed under Wine is
// found exactly as the Windows program running in that Wine prefix would find it: each prefix is
// a machine, and its drive X: is the link <prefix>/dosdevices/x:. The prefixes are $WINEPREFIX
// when it is set and not empty; else every prefix of Wine, Proton, Lutris, Heroic and Bottles below
// the home folder, ~/.wine first (wine_prefixes.hpp). In path text a leading "X:" maps to that
// folder of the chosen prefix and every backslash is a separator; any other text is a Linux
// path. Copies use the kernel's own copy (copy_file_range, else sendfile) and claim their space
// first (fallocate); the program finds itself through /proc/self/exe.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/wine_prefixes.hpp"

namespace host {

namespace {

// Largest request for one kernel copy call; the loop repeats it until the end of the source.
const size_t KERNEL_COPY_CHUNK = 1 << 30;

const char* const PARTIAL_SUFFIX = ".ouo-partial";

const char* const READ_ONLY_FILE_ADVICE =
    "這個檔案是唯讀的：請先讓目前的使用者可以寫入它（例如 chmod u+w），再執行一次。";
const char* const FOLDER_NOT_WRITABLE_ADVICE =
    "目前的使用者不能寫入這個資料夾：請先取得它的寫入權限，或改由它的擁有者執行。";

// WINEPREFIX, when it is set and not empty.
std::optional<std::string> set_wine_prefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || *prefix == '\0') {
        return std::nullopt;
    }
    return std::string(prefix);
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return home;
}

// True when the folder answers within the bound: a Steam library may lie on a network share.
bool folder_answers(const std::string& folder) {
    const std::function<bool()> look = [folder] {
        struct stat info {};
        return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    return answer_looks({look}, PROBE_BOUND, false).front();
}

// The prefixes that count_machines() found, and the one chosen among them.
std::vector<std::string> machines;
std::optional<std::string> chosen_machine;

// The prefix whose drives path text names: the chosen one, or before any is chosen, the first.
std::string wine_prefix() {
    if (chosen_machine) {
        return *chosen_machine;
    }
    return set_wine_prefix().value_or(home_folder() + "/.wine");
}

bool starts_with_drive_prefix(const std::string& path) {
    const char letter = path.empty() ? '\0' : path[0];
    return path.size() >= 2 && path[1] == ':' &&
           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

char drive_letter_of(const std::string& path) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
}

// The letters that have a link in the prefix's dosdevices folder: nothing when the folder cannot
// be read, and none when it has not answered within the bound (a prefix on a share whose host is
// gone has no drive that answers either).
std::optional<std::string> read_linked_letters(const std::string& prefix) {
    const auto letters = std::make_shared<std::optional<std::string>>();
    const std::function<bool()> list = [folder = prefix + "/dosdevices", letters] {
        if (DIR* listing = opendir(folder.c_str())) {
            std::string found;
            while (const dirent* entry = readdir(listing)) {
                const std::string name = entry->d_name;
                if (name.size() == 2 && name[1] == ':' && name[0] >= 'a' && name[0] <= 'z') {
                    found += name[0];
                }
            }
            closedir(listing);
            *letters = found;
        }
        return true;  // it has answered, whatever the answer
    };
    if (!answer_looks({list}, PROBE_BOUND, false).front()) {
        return std::string();
    }
    return *letters;
}

// False when the prefix surely has no link for the drive letter. The links are read once per
// prefix: a letter without one is no drive and needs no look at the disk, which counts on a Steam
// machine of hundreds of prefixes, each with two or three drives of the 26 letters that the
// search tries. When they cannot be read, each drive is looked at instead.
bool may_have_drive_link(const std::string& prefix, char letter) {
    static std::string read_prefix;
    static std::optional<std::string> letters;
    if (read_prefix != prefix || !letters) {
        read_prefix = prefix;
        letters = read_linked_letters(prefix);
    }
    return !letters || letters->find(letter) != std::string::npos;
}

std::string folder_of(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : native.substr(0, slash);
}

std::string name_of(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// The absolute path with every link followed; nothing when the path names nothing.
std::optional<std::string> resolved_path(const std::string& native) {
    char* resolved = realpath(native.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string path = resolved;
    std::free(resolved);
    return path;
}

int fd_of(const machine::File& file) {
    return static_cast<int>(file.get());
}

machine::Error last_error() {
    return static_cast<machine::Error>(errno);
}

void write_all(int fd, const std::string& bytes, const char* stream_name) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw machine::failure(stream_name, n < 0 ? last_error() : EIO);
        }
        written += static_cast<size_t>(n);
    }
}

// Copies the rest of `in` to `out` with copy_file_range. Sets `unsupported` when the kernel cannot
// do it for this pair of file systems before anything was copied.
machine::Error copy_file_range_all(int in, int out, bool& unsupported) {
    bool any_copied = false;
    while (true) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, KERNEL_COPY_CHUNK, 0);
        if (n > 0) {
            any_copied = true;
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            unsupported = !any_copied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                          errno == EOPNOTSUPP);
            return last_error();
        }
    }
}

machine::Error sendfile_all(int in, int out) {
    while (true) {
        const ssize_t n = sendfile(out, in, nullptr, KERNEL_COPY_CHUNK);
        if (n == 0) {
            return 0;
        }
        if (n < 0 && errno != EINTR) {
            return last_error();
        }
    }
}

}  // namespace

namespace machine {

const Error ACCESS_DENIED = EACCES;

Error close_handle(std::intptr_t handle) {
    return close(static_cast<int>(handle)) == 0 ? 0 : last_error();
}

NativePath native_path(const std::string& path_text) {
    // Backslashes of the path text are separators; the prefix is a Linux name, kept as it is.
    std::string below = path_text;
    std::string drive;
    if (starts_with_drive_prefix(path_text)) {
        drive = wine_prefix() + "/dosdevices/" + drive_letter_of(path_text) + ":";
        below = path_text.size() > 2 ? "/" + path_text.substr(2) : "";
    }
    for (char& c : below) {
        if (c == '\\') {
            c = '/';
        }
    }
    return drive + below;
}

Error open_for_reading(const NativePath& path, File& file) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    file = File(fd);
    return 0;
}

namespace {

FileInfo info_of(const struct stat& status) {
    FileInfo info;
    info.volume = status.st_dev;
    info.index = status.st_ino;
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.is_folder = S_ISDIR(status.st_mode);
    info.is_regular = S_ISREG(status.st_mode);
    return info;
}

}  // namespace

Error get_info(const File& file, FileInfo& info) {
    struct stat status {};
    if (fstat(fd_of(file), &status) != 0) {
        return last_error();
    }
    info = info_of(status);
    return 0;
}

Error read_some(const File& file, char* buffer, std::size_t size, std::size_t& got) {
    ssize_t n = 0;
    do {
        n = read(fd_of(file), buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return last_error();
    }
    got = static_cast<std::size_t>(n);
    return 0;
}

Error find_target(const NativePath& path, Target& target) {
    target.real_path = resolved_path(path).value_or(path);
    struct stat status {};
    if (stat(target.real_path.c_str(), &status) != 0) {
        target.exists = false;
        return errno == ENOENT ? 0 : last_error();
    }
    target.exists = true;
    target.info = info_of(status);
    return 0;
}

Error open_for_replacing(const NativePath& real_path, File& file) {
    const int fd = open(real_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    file = File(fd);
    return 0;
}

NativePath partial_path_for(const NativePath& real_path) {
    return folder_of(real_path) + "/." + name_of(real_path) + PARTIAL_SUFFIX;
}

Error create_new(const NativePath& path, File& file) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return last_error();
    }
    file = File(fd);
    return 0;
}

Error keep_attributes(const NativePath& old_file, const File& new_file) {
    struct stat status {};
    if (stat(old_file.c_str(), &status) != 0) {
        return errno == ENOENT ? 0 : last_error();
    }
    // Only a privileged process may give a file away; for anyone else the new file stays theirs,
    // as a plain copy would make it.
    if (fchown(fd_of(new_file), status.st_uid, status.st_gid) != 0 && errno != EPERM) {
        return last_error();
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    return fchmod(fd_of(new_file), status.st_mode & 07777) == 0 ? 0 : last_error();
}

Error copy_bytes(const File& from, const File& to, std::uint64_t size) {
    // Claiming the space first fails at once on a full disk, and lets the file system lay the
    // copy out in one piece. The size still grows only with what is written, so a source that
    // shrinks meanwhile leaves no zeros at the end. A file system that cannot do it goes on
    // without.
    if (size > 0 && fallocate(fd_of(to), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return last_error();
    }
    bool unsupported = false;
    const Error error = copy_file_range_all(fd_of(from), fd_of(to), unsupported);
    // copy_file_range cannot serve every pair of file systems; sendfile copies between any two.
    return unsupported ? sendfile_all(fd_of(from), fd_of(to)) : error;
}

Error flush(const File& file) {
    return fsync(fd_of(file)) == 0 ? 0 : last_error();
}

Error replace(const NativePath& from, const NativePath& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : last_error();
}

Error flush_folder_of(const NativePath& path) {
    const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    File folder(fd);
    const Error error = fsync(fd) == 0 ? 0 : last_error();
    const Error closed = folder.close();
    return error != 0 ? error : closed;
}

Error remove_file(const NativePath& path) {
    return unlink(path.c_str()) == 0 ? 0 : last_error();
}

bool is_transient(Error) {
    return false;
}

std::string describe(Error error) {
    return std::strerror(static_cast<int>(error));
}

std::string advice_for(Error error, Step step, bool) {
    const bool refused = error == EACCES || error == EPERM;
    if (refused && step == Step::OpenTarget) {
        return READ_ONLY_FILE_ADVICE;
    }
    if (refused && (step == Step::Create || step == Step::Replace)) {
        return FOLDER_NOT_WRITABLE_ADVICE;
    }
    return "";
}

bool is_elevated() {
    return geteuid() == 0;
}

bool read_input(std::string& pending) {
    char chunk[4096];
    ssize_t n = 0;
    do {
        n = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        throw failure("stdin", last_error());
    }
    pending.append(chunk, static_cast<size_t>(n));
    return n > 0;
}

std::function<bool()> existence_look(const std::string& path_text) {
    // A NUL would end the path early and name a place other than the text.
    if (path_text.find('\0') != std::string::npos) {
        return nullptr;
    }
    if (starts_with_drive_prefix(path_text) &&
        !may_have_drive_link(wine_prefix(), drive_letter_of(path_text))) {
        return nullptr;
    }
    return [native = native_path(path_text)] {
        struct stat info {};
        return stat(native.c_str(), &info) == 0;
    };
}

std::string decode_typed_line(const std::string& line) {
    // A Linux path is bytes: whatever was typed is the name.
    return line;
}

}  // namespace machine

void prepare_process() {}

size_t count_machines() {
    const std::optional<std::string> prefix = set_wine_prefix();
    machines = prefix ? std::vector<std::string>{*prefix}
                      : find_wine_prefixes(home_folder(), folder_answers);
    return machines.size();
}

void choose_machine(size_t index) {
    chosen_machine = machines.at(index);
}

std::string get_program_folder() {
    const std::optional<std::string> program = resolved_path("/proc/self/exe");
    if (!program) {
        throw machine::failure("/proc/self/exe", last_error());
    }
    return folder_of(*program);
}

void write_line(const std::string& text) {
    write_all(STDOUT_FILENO, text + "\n", "stdout");
}

void write_error_line(const std::string& text) {
    try {
        write_all(STDERR_FILENO, text + "\n", "stderr");
    } catch (const std::runtime_error&) {
        // Nowhere left to report it; the exit status still tells.
    }
}

}  // namespace host
