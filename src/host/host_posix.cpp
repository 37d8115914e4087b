// The host on Linux. Drive letters are those of Wine, so that a game installed under Wine is
// found exactly as the Windows program running in that Wine prefix would find it: drive X: is the
// link $WINEPREFIX/dosdevices/x: ($HOME/.wine when WINEPREFIX is unset). In path text a leading
// "X:" maps to that folder and every backslash is a separator; any other text is a POSIX path.
#include <fcntl.h>
#include <pwd.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "line_input.hpp"

namespace {

// Chunk for comparing files; small enough to keep the run's memory flat for files of any size.
const size_t COMPARE_CHUNK = 64 * 1024;

// Largest request for one kernel copy call; the loop repeats it until the end of the source.
const size_t KERNEL_COPY_CHUNK = 1 << 30;

// Appended to a target's name for the copy in progress. A fixed name, so that a run that was
// killed half-way leaves at most one such file per target, and the next run clears it.
const char* const PARTIAL_SUFFIX = ".ouo-partial";

std::runtime_error failure(const std::string& path, int error_number) {
    return std::runtime_error(path + ": " + std::strerror(error_number));
}

std::runtime_error failure(const std::string& path, const std::string& reason) {
    return std::runtime_error(path + ": " + reason);
}

std::string wine_prefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.wine";
}

bool starts_with_drive_prefix(const std::string& path) {
    const char letter = path.empty() ? '\0' : path[0];
    return path.size() >= 2 && path[1] == ':' &&
           ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

// The POSIX path that the path text names.
std::string native_path(const std::string& path) {
    std::string native = path;
    if (starts_with_drive_prefix(path)) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
        native = wine_prefix() + "/dosdevices/" + letter + ":";
        if (path.size() > 2) {
            native += "/" + path.substr(2);
        }
    }
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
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

void write_all(int fd, const std::string& bytes, const char* stream_name) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw failure(stream_name, n < 0 ? errno : EIO);
        }
        written += static_cast<size_t>(n);
    }
}

// Reads up to `size` bytes, fewer only at the end of the file. -1 on error.
ssize_t read_fully(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool same_contents(int a, int b) {
    std::vector<char> chunk_a(COMPARE_CHUNK);
    std::vector<char> chunk_b(COMPARE_CHUNK);
    while (true) {
        const ssize_t got_a = read_fully(a, chunk_a.data(), COMPARE_CHUNK);
        const ssize_t got_b = read_fully(b, chunk_b.data(), COMPARE_CHUNK);
        if (got_a < 0 || got_b < 0 || got_a != got_b) {
            return false;
        }
        if (got_a == 0) {
            return true;
        }
        if (std::memcmp(chunk_a.data(), chunk_b.data(), static_cast<size_t>(got_a)) != 0) {
            return false;
        }
    }
}

// Copies everything from `in` (at its start) to `out` inside the kernel. Returns 0 or an errno.
int copy_in_kernel(int in, int out) {
    bool any_copied = false;
    while (true) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, KERNEL_COPY_CHUNK, 0);
        if (n > 0) {
            any_copied = true;
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        const bool unsupported =
            errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP;
        if (!unsupported || any_copied) {
            return errno;
        }
        break;
    }
    // copy_file_range cannot serve this pair of file systems; sendfile copies between any two.
    while (true) {
        const ssize_t n = sendfile(out, in, nullptr, KERNEL_COPY_CHUNK);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Gives the new file the owner and permissions of the file it replaces. The owner is a best
// effort: only a privileged process may give a file away.
void keep_target_metadata(int fd, const struct stat& target_stat) {
    if (fchown(fd, target_stat.st_uid, target_stat.st_gid) != 0) {
        // Not permitted: the new file stays this user's, as a plain copy would create it.
    }
    fchmod(fd, target_stat.st_mode & 07777);
}

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Checks that the existing target is one a plain overwriting copy could write. Returns false
// when there is no target yet.
bool check_existing_target(const std::string& target, const std::string& real_target,
                           const struct stat& source_stat, struct stat& target_stat) {
    if (stat(real_target.c_str(), &target_stat) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw failure(target, errno);
    }
    if (S_ISDIR(target_stat.st_mode)) {
        throw failure(target, EISDIR);
    }
    if (target_stat.st_dev == source_stat.st_dev && target_stat.st_ino == source_stat.st_ino) {
        throw failure(target, "來源與目標是同一個檔案");
    }
    const int probe = open(real_target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) {
        throw failure(target, errno);
    }
    close(probe);
    return true;
}

// Writes the source's bytes into the new file `partial` and puts it in the target's place.
// Returns 0 or the errno of the step that failed; `partial` is then still there.
int fill_and_replace(int in, off_t size, int out, const std::string& partial,
                     const std::string& real_target) {
    // Claiming the space first fails at once on a full disk, and lets the file system lay the
    // copy out in one piece. The size still grows only with what is written, so a source that
    // shrinks meanwhile leaves no zeros at the end. A file system that cannot do it goes on
    // without.
    int error_number = 0;
    if (size > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        error_number = errno;
    }
    if (error_number == 0) {
        error_number = copy_in_kernel(in, out);
    }
    if (error_number == 0 && fsync(out) != 0) {
        error_number = errno;
    }
    if (close(out) != 0 && error_number == 0) {
        error_number = errno;
    }
    if (error_number == 0 && rename(partial.c_str(), real_target.c_str()) != 0) {
        error_number = errno;
    }
    return error_number;
}

void copy_opened_source(int in, const struct stat& source_stat, const std::string& target) {
    const std::string native_target = native_path(target);
    const std::string real_target = resolved_path(native_target).value_or(native_target);
    struct stat target_stat {};
    const bool target_exists = check_existing_target(target, real_target, source_stat, target_stat);

    const std::string folder = folder_of(real_target);
    const std::string partial = folder + "/." + name_of(real_target) + PARTIAL_SUFFIX;
    unlink(partial.c_str());  // what a killed run left behind
    const int out =
        open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        throw failure(target, errno);
    }
    if (target_exists) {
        keep_target_metadata(out, target_stat);
    }
    const int error_number = fill_and_replace(in, source_stat.st_size, out, partial, real_target);
    if (error_number != 0) {
        unlink(partial.c_str());
        throw failure(target, error_number);
    }
    sync_folder(folder);
}

}  // namespace

namespace host {

void prepare_process() {}

bool path_exists(const std::string& path) {
    // A NUL would end the path early and name a place other than the text.
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    struct stat info {};
    return stat(native_path(path).c_str(), &info) == 0;
}

std::string get_program_folder() {
    const std::optional<std::string> program = resolved_path("/proc/self/exe");
    if (!program) {
        throw failure("/proc/self/exe", errno);
    }
    return folder_of(*program);
}

bool files_hold_same_bytes(const std::string& a, const std::string& b) {
    const int fd_a = open(native_path(a).c_str(), O_RDONLY | O_CLOEXEC);
    const int fd_b = open(native_path(b).c_str(), O_RDONLY | O_CLOEXEC);
    bool same = false;
    struct stat stat_a {};
    struct stat stat_b {};
    if (fd_a >= 0 && fd_b >= 0 && fstat(fd_a, &stat_a) == 0 && fstat(fd_b, &stat_b) == 0 &&
        S_ISREG(stat_a.st_mode) && S_ISREG(stat_b.st_mode) && stat_a.st_size == stat_b.st_size) {
        same = same_contents(fd_a, fd_b);
    }
    if (fd_a >= 0) {
        close(fd_a);
    }
    if (fd_b >= 0) {
        close(fd_b);
    }
    return same;
}

void copy_file_contents(const std::string& source, const std::string& target) {
    const int in = open(native_path(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throw failure(source, errno);
    }
    try {
        struct stat source_stat {};
        if (fstat(in, &source_stat) != 0) {
            throw failure(source, errno);
        }
        if (S_ISDIR(source_stat.st_mode)) {
            throw failure(source, EISDIR);
        }
        copy_opened_source(in, source_stat, target);
    } catch (...) {
        close(in);
        throw;
    }
    close(in);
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

std::string read_line() {
    static std::string pending;
    static bool ended = false;
    const std::optional<std::string> line = read_next_line(pending, ended, [](std::string& more) {
        char chunk[4096];
        ssize_t n = 0;
        do {
            n = read(STDIN_FILENO, chunk, sizeof chunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            throw failure("stdin", errno);
        }
        more.append(chunk, static_cast<size_t>(n));
        return n > 0;
    });
    if (!line) {
        throw failure("stdin", "輸入已結束");
    }
    return *line;
}

}  // namespace host
