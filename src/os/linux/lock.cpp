// The lock of a folder on Linux: flock on the folder itself, which leaves nothing in it, works in
// a folder the user may only read, and ends with the process however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "os/files.hpp"

namespace os {

Error try_lock_folder(const NativePath& folder, File& lock, bool& busy) {
    busy = false;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return static_cast<Error>(errno);
    }
    File opened(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        return static_cast<Error>(errno);
    }
    lock = std::move(opened);
    return 0;
}

}  // namespace os
