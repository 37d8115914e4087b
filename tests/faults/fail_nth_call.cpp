// Loaded into the Linux program with LD_PRELOAD: counts its file-system calls and makes one of
// them fail, as a failing disk or a full one would, or end early, as a network or FUSE file
// system may. Calls on the standard streams (descriptors 0 to 2) are the console's and are not
// counted.
//
//   OUO_FAIL_AT=N        the Nth counted call meets the fault; 0: none does
//   OUO_FAIL_MODE=early  the fault: a read (read, pread, copy_file_range, sendfile) that would
//                        bring bytes brings none, as at the end of the file; only such reads are
//                        counted. Otherwise the call fails with EIO.
//   OUO_FAIL_ONLY=name   count only the calls of that function (open, read, rename, ...)
//   OUO_NO_COPY_RANGE=1  copy_file_range answers EXDEV, uncounted, as between two file systems,
//                        so that the program's fallback copy runs
//   OUO_CALL_LOG=file    at the end, the number of counted calls; then, for the call that met
//                        the fault, its name, and on the next line the path it was given or its
//                        descriptor's, with " (read-only)" for a descriptor open for reading only
//   OUO_BYTES_LOG=file   at the end, for each file that bytes were read from or written to (by
//                        read, write, the kernel's copy or sendfile), a line: the bytes read, the
//                        bytes written, the path as it was then
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::atomic<unsigned long> counted{0};
std::atomic<bool> met_one{false};
char met_call[64] = "";
char met_path[4096] = "";

unsigned long setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoul(value, nullptr, 10) : 0;
}

bool ends_early() {
    const char* mode = std::getenv("OUO_FAIL_MODE");
    return mode != nullptr && std::strcmp(mode, "early") == 0;
}

// The path an open descriptor names, and whether it is open for reading only.
std::string path_of(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    std::string named = length > 0 ? std::string(path, static_cast<size_t>(length)) : "?";
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
        named += " (read-only)";
    }
    return named;
}

// True when this call is the one to meet the fault; in EIO mode errno is then set.
bool meets(const char* name, const std::string& path) {
    const char* only = std::getenv("OUO_FAIL_ONLY");
    if (only != nullptr && std::strcmp(only, name) != 0) {
        return false;
    }
    if (++counted != setting("OUO_FAIL_AT")) {
        return false;
    }
    std::snprintf(met_call, sizeof met_call, "%s", name);
    std::snprintf(met_path, sizeof met_path, "%s", path.c_str());
    met_one = true;
    errno = EIO;
    return true;
}

// Calls that fail, counted in EIO mode only.
bool fails(const char* name, const char* path) {
    return !ends_early() && meets(name, path != nullptr ? path : "");
}

bool fails_on(int fd, const char* name) {
    return fd > STDERR_FILENO && !ends_early() && meets(name, path_of(fd));
}

// Reads that end early, counted in early mode only, and only when they would bring bytes.
bool ends_here(int fd, const char* name) {
    if (fd <= STDERR_FILENO || !ends_early()) {
        return false;
    }
    struct stat status {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &status) != 0 || at < 0 || at >= status.st_size) {
        return false;
    }
    return meets(name, path_of(fd));
}

// Bytes read from and written to each path, when OUO_BYTES_LOG asks for them.
std::mutex bytes_lock;
std::map<std::string, std::pair<unsigned long long, unsigned long long>>* bytes_moved = nullptr;

void count_bytes(int fd, ssize_t moved, bool written) {
    if (moved <= 0 || fd <= STDERR_FILENO || std::getenv("OUO_BYTES_LOG") == nullptr) {
        return;
    }
    std::string path = path_of(fd);
    const size_t read_only = path.find(" (read-only)");
    if (read_only != std::string::npos) {
        path.erase(read_only);
    }
    std::lock_guard<std::mutex> held(bytes_lock);
    if (bytes_moved == nullptr) {
        bytes_moved = new std::map<std::string, std::pair<unsigned long long, unsigned long long>>;
    }
    auto& counts = (*bytes_moved)[path];
    (written ? counts.second : counts.first) += static_cast<unsigned long long>(moved);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void report_bytes() {
    const char* log = std::getenv("OUO_BYTES_LOG");
    if (log == nullptr || bytes_moved == nullptr) {
        return;
    }
    if (FILE* out = std::fopen(log, "w")) {
        for (const auto& [path, counts] : *bytes_moved) {
            std::fprintf(out, "%llu %llu %s\n", counts.first, counts.second, path.c_str());
        }
        std::fclose(out);
    }
}

__attribute__((destructor)) void report() {
    const char* log = std::getenv("OUO_CALL_LOG");
    if (log == nullptr) {
        return;
    }
    if (FILE* out = std::fopen(log, "w")) {
        std::fprintf(out, "%lu %s\n%s\n", counted.load(), met_one ? met_call : "-",
                     met_one ? met_path : "");
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (fails("open", path)) {
        return -1;
    }
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (fails_on(fd, "read")) {
        return -1;
    }
    if (ends_here(fd, "read")) {
        return 0;
    }
    const ssize_t got = real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
    count_bytes(fd, got, false);
    return got;
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (fails_on(fd, "write")) {
        return -1;
    }
    const ssize_t written = real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
    count_bytes(fd, written, true);
    return written;
}

// What a copy wrote, read back to be fingerprinted.
ssize_t read_at(const char* name, int fd, void* buffer, size_t size, off_t offset) {
    if (fails_on(fd, name)) {
        return -1;
    }
    struct stat status {};
    if (fd > STDERR_FILENO && ends_early() && fstat(fd, &status) == 0 && offset < status.st_size &&
        meets(name, path_of(fd))) {
        return 0;
    }
    const ssize_t got =
        real<ssize_t (*)(int, void*, size_t, off_t)>(name)(fd, buffer, size, offset);
    count_bytes(fd, got, false);
    return got;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    return read_at("pread", fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    return read_at("pread64", fd, buffer, size, offset);
}

int close(int fd) {
    // A close that fails has still closed the descriptor, as on Linux.
    const std::string path = fd > STDERR_FILENO ? path_of(fd) : "";
    const int result = real<int (*)(int)>("close")(fd);
    return fd > STDERR_FILENO && !ends_early() && meets("close", path) ? -1 : result;
}

int fstat(int fd, struct stat* status) {
    if (fails_on(fd, "fstat")) {
        return -1;
    }
    return real<int (*)(int, struct stat*)>("fstat")(fd, status);
}

int stat(const char* path, struct stat* status) {
    if (fails("stat", path)) {
        return -1;
    }
    return real<int (*)(const char*, struct stat*)>("stat")(path, status);
}

DIR* opendir(const char* path) {
    if (fails("opendir", path)) {
        return nullptr;
    }
    return real<DIR* (*)(const char*)>("opendir")(path);
}

char* realpath(const char* path, char* resolved) {
    if (fails("realpath", path)) {
        return nullptr;
    }
    return real<char* (*)(const char*, char*)>("realpath")(path, resolved);
}

ssize_t copy_file_range(int in, loff_t* in_offset, int out, loff_t* out_offset, size_t size,
                        unsigned int flags) {
    if (setting("OUO_NO_COPY_RANGE") != 0) {
        errno = EXDEV;
        return -1;
    }
    // A failure of the kernel's copy is the new file's: the program names that file.
    if (fails_on(out, "copy_file_range")) {
        return -1;
    }
    if (ends_here(in, "copy_file_range")) {
        return 0;
    }
    const ssize_t copied = real<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int)>(
        "copy_file_range")(in, in_offset, out, out_offset, size, flags);
    count_bytes(in, copied, false);
    count_bytes(out, copied, true);
    return copied;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    if (fails_on(out, "sendfile")) {
        return -1;
    }
    if (ends_here(in, "sendfile")) {
        return 0;
    }
    const ssize_t sent =
        real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile")(out, in, offset, size);
    count_bytes(in, sent, false);
    count_bytes(out, sent, true);
    return sent;
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (fails_on(fd, "fallocate")) {
        return -1;
    }
    return real<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}

int fsync(int fd) {
    if (fails_on(fd, "fsync")) {
        return -1;
    }
    return real<int (*)(int)>("fsync")(fd);
}

int fchmod(int fd, mode_t mode) {
    if (fails_on(fd, "fchmod")) {
        return -1;
    }
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (fails_on(fd, "fchown")) {
        return -1;
    }
    return real<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int flock(int fd, int operation) {
    if (fails_on(fd, "flock")) {
        return -1;
    }
    return real<int (*)(int, int)>("flock")(fd, operation);
}

int rename(const char* from, const char* to) {
    if (fails("rename", from)) {
        return -1;
    }
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned int flags) {
    if (fails("renameat2", from)) {
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        from_folder, from, to_folder, to, flags);
}

int mkdir(const char* path, mode_t mode) {
    if (fails("mkdir", path)) {
        return -1;
    }
    return real<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int unlink(const char* path) {
    if (fails("unlink", path)) {
        return -1;
    }
    return real<int (*)(const char*)>("unlink")(path);
}

int link(const char* existing, const char* path) {
    if (fails("link", path)) {
        return -1;
    }
    return real<int (*)(const char*, const char*)>("link")(existing, path);
}

}  // extern "C"
