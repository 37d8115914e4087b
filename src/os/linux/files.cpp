// The file primitives on Linux. Copies use the kernel's own copy (copy_file_range, or sendfile
// between file systems it cannot serve) and claim their space first (fallocate). A file being
// written is held with flock, so that a later run can tell it from one that a killed run left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>

#include "os/files.hpp"
#include "os/linux/descriptors.hpp"

namespace os {

namespace {

// Largest request for one kernel copy call; the loop repeats it until the end of the source.
const size_t KERNEL_COPY_CHUNK = 1 << 30;

int fd_of(const File& file) {
    return static_cast<int>(file.get());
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
    info.is_folder = S_ISDIR(status.st_mode);
    info.is_regular = S_ISREG(status.st_mode);
    return info;
}

// Copies what is left of a file with the kernel's call `transfer` (which returns what a call of
// copy_file_range or sendfile returns), adding to `copied`, up to a call that brings nothing.
template <typename Transfer>
Error transfer_all(const Transfer& transfer, std::uint64_t& copied) {
    while (true) {
        const ssize_t n = transfer();
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return last_error();
        }
    }
}

// Copies what is left of `in` with copy_file_range. `unsupported`: the kernel cannot do it for
// this pair of file systems, and nothing was copied.
Error copy_file_range_all(int in, int out, std::uint64_t& copied, bool& unsupported) {
    const Error error = transfer_all(
        [&] { return copy_file_range(in, nullptr, out, nullptr, KERNEL_COPY_CHUNK, 0); }, copied);
    unsupported = error != 0 && copied == 0 &&
                  (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP);
    return error;
}

// The plain copy: what is left of `in`, with sendfile, which any two file systems serve.
Error sendfile_all(int in, int out, std::uint64_t& copied) {
    return transfer_all([&] { return sendfile(out, in, nullptr, KERNEL_COPY_CHUNK); }, copied);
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
    const Error error = opened(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), created);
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

Error flush(const File& file) {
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
