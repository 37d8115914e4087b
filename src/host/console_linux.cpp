// The console of the host on Linux: standard streams of UTF-8 bytes.
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "host/host.hpp"
#include "host/machine.hpp"

namespace host {

namespace {

void write_all(int fd, const std::string& bytes, const char* stream_name) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw machine::failure(stream_name, n < 0 ? static_cast<machine::Error>(errno) : EIO);
        }
        written += static_cast<size_t>(n);
    }
}

}  // namespace

namespace machine {

bool read_input(std::string& pending) {
    char chunk[4096];
    ssize_t n = 0;
    do {
        n = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        throw failure("stdin", static_cast<Error>(errno));
    }
    pending.append(chunk, static_cast<size_t>(n));
    return n > 0;
}

std::string decode_typed_line(const std::string& line) {
    // A Linux path is bytes: whatever was typed is the name.
    return line;
}

}  // namespace machine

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
