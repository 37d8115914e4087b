// Loaded into the Linux program with LD_PRELOAD: counts its file-system calls and makes one of
// them fail, as a failing disk or a full one would. Calls on the standard streams (descriptors
// 0 to 2) are the console's and are not counted.
//
//   OUO_FAIL_AT=N       the Nth counted call fails with EIO; 0 fails none
//   OUO_FAIL_ONLY=name  count only the calls of that function (open, read, rename, ...)
//   OUO_NO_COPY_RANGE=1 copy_file_range answers EXDEV, uncounted, as between two file systems,
//                       so that the program's fallback copy runs
//   OUO_CALL_LOG=file   at the end, the number of counted calls, and the call that failed
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<unsigned long> counted{0};
std::atomic<bool> failed_one{false};
char failed_call[64] = "";

unsigned long setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoul(value, nullptr, 10) : 0;
}

// True when this call is the one to fail; errno is then set.
bool fails(const char* name) {
    const char* only = std::getenv("OUO_FAIL_ONLY");
    if (only != nullptr && std::strcmp(only, name) != 0) {
        return false;
    }
    if (++counted != setting("OUO_FAIL_AT")) {
        return false;
    }
    std::snprintf(failed_call, sizeof failed_call, "%s", name);
    failed_one = true;
    errno = EIO;
    return true;
}

bool fails_on(int fd, const char* name) {
    return fd > STDERR_FILENO && fails(name);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void report() {
    const char* log = std::getenv("OUO_CALL_LOG");
    if (log == nullptr) {
        return;
    }
    if (FILE* out = std::fopen(log, "w")) {
        std::fprintf(out, "%lu %s\n", counted.load(), failed_one ? failed_call : "-");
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
    if (fails("open")) {
        return -1;
    }
    return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (fails_on(fd, "read")) {
        return -1;
    }
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (fails_on(fd, "write")) {
        return -1;
    }
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

int close(int fd) {
    // A close that fails has still closed the descriptor, as on Linux.
    const int result = real<int (*)(int)>("close")(fd);
    return fails_on(fd, "close") ? -1 : result;
}

int fstat(int fd, struct stat* status) {
    if (fails_on(fd, "fstat")) {
        return -1;
    }
    return real<int (*)(int, struct stat*)>("fstat")(fd, status);
}

int stat(const char* path, struct stat* status) {
    if (fails("stat")) {
        return -1;
    }
    return real<int (*)(const char*, struct stat*)>("stat")(path, status);
}

DIR* opendir(const char* path) {
    if (fails("opendir")) {
        return nullptr;
    }
    return real<DIR* (*)(const char*)>("opendir")(path);
}

char* realpath(const char* path, char* resolved) {
    if (fails("realpath")) {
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
    if (fails("copy_file_range")) {
        return -1;
    }
    return real<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int)>("copy_file_range")(
        in, in_offset, out, out_offset, size, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    if (fails("sendfile")) {
        return -1;
    }
    return real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile")(out, in, offset, size);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (fails("fallocate")) {
        return -1;
    }
    return real<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}

int fsync(int fd) {
    if (fails("fsync")) {
        return -1;
    }
    return real<int (*)(int)>("fsync")(fd);
}

int fchmod(int fd, mode_t mode) {
    if (fails("fchmod")) {
        return -1;
    }
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (fails("fchown")) {
        return -1;
    }
    return real<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

int rename(const char* from, const char* to) {
    if (fails("rename")) {
        return -1;
    }
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
    if (fails("unlink")) {
        return -1;
    }
    return real<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
