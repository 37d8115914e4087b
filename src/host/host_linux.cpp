// The file primitives of the host on Linux. Copies use the kernel's own copy (copy_file_range, or
// sendfile between file systems it cannot serve) and claim their space first (fallocate); the
// program finds itself through /proc/self/exe; a run locks its folder with flock, which the
// kernel lets go of when the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/host.hpp"
#include "host/machine.hpp"

namespace host {

namespace {

// Largest request for one kernel copy call; the loop repeats it until the end of the source.
const size_t KERNEL_COPY_CHUNK = 1 << 30;

const char* const PARTIAL_SUFFIX = ".ouo-partial";

const char* const READ_ONLY_FILE_ADVICE =
    "這個檔案是唯讀的：請先讓目前的使用者可以寫入它（例如 chmod u+w），再執行一次。";
const char* const FOLDER_NOT_WRITABLE_ADVICE =
    "目前的使用者不能寫入這個資料夾：請先取得它的寫入權限，或改由它的擁有者執行。";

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

int fd_of(const machine::File& file) {
    return static_cast<int>(file.get());
}

machine::Error last_error() {
    return static_cast<machine::Error>(errno);
}

machine::Error opened(int fd, machine::File& file) {
    if (fd < 0) {
        return last_error();
    }
    file = machine::File(fd);
    return 0;
}

// Copies what is left of `in` with copy_file_range, adding to `copied`, up to a call that brings
// nothing. `unsupported`: the kernel cannot do it for this pair of file systems, and nothing was
// copied.
machine::Error copy_file_range_all(int in, int out, std::uint64_t& copied, bool& unsupported) {
    while (true) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, KERNEL_COPY_CHUNK, 0);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            unsupported = copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                          errno == EOPNOTSUPP);
            return last_error();
        }
    }
}

// The plain copy: what is left of `in`, with sendfile, which any two file systems serve.
machine::Error sendfile_all(int in, int out, std::uint64_t& copied) {
    while (true) {
        const ssize_t n = sendfile(out, in, nullptr, KERNEL_COPY_CHUNK);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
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

std::string path_text_of(const NativePath& path) {
    return path;
}

Error open_for_reading(const NativePath& path, File& file) {
    return opened(open(path.c_str(), O_RDONLY | O_CLOEXEC), file);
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
    // Links are followed to the file they finally name, which the rename must replace; nothing
    // there yet (ENOENT) leaves the path as it is.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr && errno != ENOENT) {
        return last_error();
    }
    target.real_path = resolved != nullptr ? resolved : path;
    std::free(resolved);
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
    return opened(open(real_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), file);
}

NativePath partial_path_for(const NativePath& real_path) {
    return folder_of(real_path) + "/." + name_of(real_path) + PARTIAL_SUFFIX;
}

Error create_new(const NativePath& path, File& file, bool& exists) {
    const Error error = opened(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), file);
    exists = error == EEXIST;
    return error;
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

Error copy_bytes(const File& from, const File& to, std::uint64_t size, std::uint64_t& copied) {
    // Claiming the space first fails at once on a full disk, and lets the file system lay the
    // copy out in one piece. The size still grows only with what is written, so a source that
    // shrinks meanwhile leaves no zeros at the end. A file system that cannot do it goes on
    // without.
    if (size > 0 && fallocate(fd_of(to), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return last_error();
    }
    copied = 0;
    bool unsupported = false;
    const Error error = copy_file_range_all(fd_of(from), fd_of(to), copied, unsupported);
    if (error != 0 && !unsupported) {
        return error;
    }
    // The kernel's copy cannot serve this pair of file systems, or it ended before the size (a
    // network or FUSE file system may): the plain copy goes on from where it stopped.
    if (unsupported || copied < size) {
        return sendfile_all(fd_of(from), fd_of(to), copied);
    }
    return 0;
}

Error write_bytes(const File& to, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd_of(to), bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? last_error() : EIO;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

Error flush(const File& file) {
    return fsync(fd_of(file)) == 0 ? 0 : last_error();
}

Error replace(const NativePath& from, const NativePath& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : last_error();
}

Error make_replace_durable(const NativePath& path) {
    File folder;
    if (const Error error =
            opened(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder)) {
        return error;
    }
    const Error error = flush(folder);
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

Error try_lock_folder(const std::string& folder, File& lock, bool& busy) {
    // The folder itself is locked, so that nothing is left in it, and a folder the user may only
    // read can still be locked.
    File opened_folder;
    if (const Error error =
            opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), opened_folder)) {
        return error;
    }
    if (flock(fd_of(opened_folder), LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        return last_error();
    }
    busy = false;
    lock = std::move(opened_folder);
    return 0;
}

// A thread waiting in a Linux call cannot be woken from outside; the process still ends.
std::intptr_t this_thread_for_cancelling() {
    return 0;
}

void cancel_waiting_io(std::intptr_t) {}

void release_thread(std::intptr_t) {}

}  // namespace machine

void prepare_process() {}

std::string get_program_folder() {
    char* program = realpath("/proc/self/exe", nullptr);
    if (program == nullptr) {
        throw machine::failure("/proc/self/exe", last_error());
    }
    const std::string folder = folder_of(program);
    std::free(program);
    return folder;
}

}  // namespace host
