// The open file that closes itself, the same on every system.
#include "os/files.hpp"

#include <system_error>

namespace os {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        finish_flush();
        if (is_open()) {
            close_handle(handle_);
        }
        handle_ = other.release();
        flushing_ = std::move(other.flushing_);
    }
    return *this;
}

File::~File() {
    // A close error is lost here. It matters only for a file that was written, and whoever
    // writes one closes it with close(), whose error it checks.
    finish_flush();
    if (is_open()) {
        close_handle(handle_);
    }
}

Error File::close() {
    finish_flush();
    return is_open() ? close_handle(release()) : 0;
}

void File::flush_alongside(std::function<Error()> flush) {
    finish_flush();
    try {
        flushing_ = std::async(std::launch::async, std::move(flush));
    } catch (const std::system_error&) {
        // No thread to be had: the flush that follows does all the work itself.
    }
}

std::optional<Error> File::finish_flush() {
    if (!flushing_.valid()) {
        return std::nullopt;
    }
    return flushing_.get();
}

std::intptr_t File::release() {
    const std::intptr_t handle = handle_;
    handle_ = -1;
    return handle;
}

}  // namespace os
