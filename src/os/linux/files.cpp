// The file primitives on Linux. Copies use the kernel's own copy (copy_file_range, which clones
// where the file system can, or sendfile between file systems it cannot serve) and claim their
// space first (fallocate); what they wrote is read back from the system's cache to be
// fingerprinted. A file being written is held with flock, so that a later run can tell it from
// one that a killed run left.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "os/files.hpp"
#include "os/linux/descriptors.hpp"

namespace os {

namespace {

// The kernel copies this much at a time: each piece is read back to be fingerprinted while the next
// one is copied. The whole file is started on its way to the disk once it is written (start_flush):
// writeback started a piece at a time, into the file still being written, made the copy wait on it
// and a run slower than cp, measured.
const size_t COPY_PIECE = 8 << 20;

// What the read-back reads at a time.
const size_t READ_BACK_CHUNK = 1 << 20;

// A copy smaller than this is read back once it is done, on the copying thread: a thread of its
// own would cost more than it saves.
const std::uint64_t READ_BACK_THREAD_FROM = 4 << 20;

int fd_of(const File& file) {
    return static_cast<int>(file.get());
}

// Whether the file lies on a file system that keeps its files in memory (tmpfs, ramfs).
bool kept_in_memory(int fd) {
    struct statfs system {};
    return fstatfs(fd, &system) == 0 &&
           (system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC);
}

Error last_error() {
    return static_cast<Error>(errno);
}

Error opened(int fd, File& file) {
    if (fd < 0) {
        return last_error();
    }
    file = File(fd);
    return 0;
}

FileInfo info_of(const struct stat& status) {
    FileInfo info;
    info.volume = status.st_dev;
    info.index = status.st_ino;
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.links = status.st_nlink;
    info.is_folder = S_ISDIR(status.st_mode);
    info.is_regular = S_ISREG(status.st_mode);
    return info;
}

// Reads the bytes of the new file `fd` back as they arrive, from its start, and fingerprints them:
// on a thread of its own for a large copy, so that it goes on while the kernel copies the next
// piece; else once the copy is done. It reads whole chunks but for the last, so that it makes the
// same calls however the two threads meet.
class ReadBack {
  public:
    ReadBack(int fd, std::uint64_t expected, formats::Fingerprinting& written)
        : fd_(fd), written_(written) {
        if (expected >= READ_BACK_THREAD_FROM) {
            thread_ = std::thread([this] { read_as_they_arrive(); });
        }
    }
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;
    ~ReadBack() { finish(); }

    // The new file holds `arrived` bytes now.
    void arrived(std::uint64_t arrived) {
        const std::lock_guard<std::mutex> held(lock_);
        arrived_ = arrived;
        changed_.notify_one();
    }

    // Reads what is left, and returns the error of a read that failed, or EIO for a file that
    // ended before the bytes that arrived.
    Error finish() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            done_ = true;
            changed_.notify_one();
        }
        if (thread_.joinable()) {
            thread_.join();
        } else if (error_ == 0 && read_ < arrived_) {
            read_up_to(arrived_);
        }
        return error_;
    }

  private:
    void read_as_they_arrive() {
        std::unique_lock<std::mutex> held(lock_);
        while (error_ == 0) {
            changed_.wait(held, [this] { return done_ || arrived_ >= read_ + READ_BACK_CHUNK; });
            const std::uint64_t end = done_ ? arrived_ : arrived_ - arrived_ % READ_BACK_CHUNK;
            if (end <= read_) {
                return;
            }
            held.unlock();
            read_up_to(end);
            held.lock();
        }
    }

    void read_up_to(std::uint64_t end) {
        std::vector<char> chunk(READ_BACK_CHUNK);
        while (read_ < end) {
            const size_t asked =
                static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), end - read_));
            const ssize_t n = pread(fd_, chunk.data(), asked, static_cast<off_t>(read_));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                error_ = n < 0 ? last_error() : EIO;
                return;
            }
            written_.add(chunk.data(), static_cast<size_t>(n));
            read_ += static_cast<std::uint64_t>(n);
        }
    }

    const int fd_;
    formats::Fingerprinting& written_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t arrived_ = 0;  // guarded by lock_
    bool done_ = false;          // guarded by lock_
    // Only the reading thread touches these until finish() has joined it.
    std::uint64_t read_ = 0;
    Error error_ = 0;
    std::thread thread_;
};

// Copies what is left of `in` into `out` with the kernel's call `transfer` (which returns what a
// call of copy_file_range or sendfile returns, for up to a piece), adding to `copied`, up to a call
// that brings nothing; each piece is told to `read_back`.
template <typename Transfer>
Error transfer_all(const Transfer& transfer, std::uint64_t& copied, ReadBack& read_back) {
    while (true) {
        const ssize_t n = transfer();
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            read_back.arrived(copied);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return last_error();
        }
    }
}

// Copies what is left of `in` with copy_file_range. `unsupported`: the kernel cannot do it for
// this pair of file systems, and nothing was copied.
Error copy_file_range_all(int in, int out, std::uint64_t& copied, ReadBack& read_back,
                          bool& unsupported) {
    const Error error =
        transfer_all([&] { return copy_file_range(in, nullptr, out, nullptr, COPY_PIECE, 0); },
                     copied, read_back);
    unsupported = error != 0 && copied == 0 &&
                  (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP);
    return error;
}

// The plain copy: what is left of `in`, with sendfile, which any two file systems serve.
Error sendfile_all(int in, int out, std::uint64_t& copied, ReadBack& read_back) {
    return transfer_all([&] { return sendfile(out, in, nullptr, COPY_PIECE); }, copied, read_back);
}

}  // namespace

Error close_handle(std::intptr_t handle) {
    return close(static_cast<int>(handle)) == 0 ? 0 : last_error();
}

bool exists(const NativePath& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

Error open_for_reading(const NativePath& path, File& file) {
    return opened(open(path.c_str(), O_RDONLY | O_CLOEXEC), file);
}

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

Error create_held(const NativePath& path, File& file, bool& taken) {
    taken = false;
    File created;
    // Open for reading too: what a copy writes into it is read back to be fingerprinted.
    const Error error = opened(
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), created);
    if (error != 0) {
        taken = error == EEXIST;
        return error;
    }
    // Between the making and the hold, a run clearing what killed runs left may have held the
    // file for a moment and removed it: then it has no name left, and another one will do.
    if (flock(fd_of(created), LOCK_EX) != 0) {
        const Error locked = last_error();
        unlink(path.c_str());
        return locked;
    }
    struct stat status {};
    if (fstat(fd_of(created), &status) != 0) {
        const Error looked = last_error();
        unlink(path.c_str());
        return looked;
    }
    if (status.st_nlink == 0) {
        taken = true;
        return ENOENT;
    }
    file = std::move(created);
    return 0;
}

Error remove_if_unheld(const NativePath& path, bool& held) {
    held = false;
    File file;
    if (const Error error =
            opened(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), file)) {
        return error == ENOENT ? 0 : error;
    }
    if (flock(fd_of(file), LOCK_EX | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
        return held ? 0 : last_error();
    }
    // Removed while held: a run making a file of this name sees that it has lost it.
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : last_error();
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

Error copy_bytes(const File& from, File& to, std::uint64_t size, std::uint64_t& copied,
                 formats::Fingerprinting& written, bool& reading) {
    // The kernel's copy does not say which end failed.
    reading = false;
    // Claiming the space first fails at once on a full disk, and lets the file system lay the
    // copy out in one piece. The size still grows only with what is written, so a source that
    // shrinks meanwhile leaves no zeros at the end. A file system that cannot do it goes on
    // without; one kept in memory is not asked, as it claims space by zeroing the pages, which
    // costs as much as the copy (measured: 72 ms for 256 MiB on tmpfs, under 1 ms on ext4).
    if (size > 0 && !kept_in_memory(fd_of(to)) &&
        fallocate(fd_of(to), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return last_error();
    }
    copied = 0;
    ReadBack read_back(fd_of(to), size, written);
    bool unsupported = false;
    Error error = copy_file_range_all(fd_of(from), fd_of(to), copied, read_back, unsupported);
    // The kernel's copy cannot serve this pair of file systems, or it ended before the size (a
    // network or FUSE file system may): the plain copy goes on from where it stopped.
    if ((error == 0 && copied < size) || unsupported) {
        error = sendfile_all(fd_of(from), fd_of(to), copied, read_back);
    }
    start_flush(to);
    const Error read_back_error = read_back.finish();
    return error != 0 ? error : read_back_error;
}

Error write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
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

Error write_bytes(const File& to, const char* bytes, std::size_t size) {
    return write_all(fd_of(to), bytes, size);
}

void start_flush(const File& file) {
    sync_file_range(fd_of(file), 0, 0, SYNC_FILE_RANGE_WRITE);
}

Error flush(File& file) {
    return fsync(fd_of(file)) == 0 ? 0 : last_error();
}

Error rename_file(const NativePath& from, const NativePath& to, bool replace_existing) {
    if (replace_existing) {
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : last_error();
    }
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : last_error();
}

Error close_keeping_hold(File& file) {
    const int held = fcntl(fd_of(file), F_DUPFD_CLOEXEC, 0);
    if (held < 0) {
        return last_error();
    }
    // The lock belongs to the open file, which the second descriptor keeps open.
    File hold(held);
    const Error error = file.close();
    file = std::move(hold);
    return error;
}

Error make_rename_durable(const NativePath& path) {
    File folder;
    if (const Error error =
            opened(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder)) {
        return error;
    }
    const Error error = flush(folder);
    const Error closed = folder.close();
    return error != 0 ? error : closed;
}

Error make_renames_durable(const std::vector<NativePath>& paths, std::size_t& failed) {
    std::set<NativePath> flushed;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!flushed.insert(folder_of(paths[i])).second) {
            continue;
        }
        if (const Error error = make_rename_durable(paths[i])) {
            failed = i;
            return error;
        }
    }
    return 0;
}

Error remove_file(const NativePath& path) {
    return unlink(path.c_str()) == 0 ? 0 : last_error();
}

Error make_link(const NativePath& existing, const NativePath& link) {
    return ::link(existing.c_str(), link.c_str()) == 0 ? 0 : last_error();
}

Error list_folder(const NativePath& folder, std::vector<std::string>& names) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return last_error();
    }
    const Error error = read_names(listing, names);
    closedir(listing);
    return error;
}

Error make_folders(const NativePath& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    const NativePath above = folder_of(folder);
    if (above != folder && above != ".") {
        if (const Error error = make_folders(above)) {
            return error;
        }
    }
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST ? 0 : last_error();
}

}  // namespace os
