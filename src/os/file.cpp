// The open file that closes itself, the same on every system.
#include "os/files.hpp"

namespace os {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (is_open()) {
            close_handle(handle_);
        }
        handle_ = other.release();
    }
    return *this;
}

File::~File() {
    // A close error is lost here. It matters only for a file that was written, and whoever
    // writes one closes it with close(), whose error it checks.
    if (is_open()) {
        close_handle(handle_);
    }
}

Error File::close() {
    return is_open() ? close_handle(release()) : 0;
}

std::intptr_t File::release() {
    const std::intptr_t handle = handle_;
    handle_ = -1;
    return handle;
}

}  // namespace os
