// The console on Linux: standard streams of UTF-8 bytes.
#include <unistd.h>

#include <cerrno>

#include "os/console.hpp"
#include "os/linux/descriptors.hpp"

namespace os {

Error write_text(Stream stream, const std::string& text) {
    return write_all(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO, text.data(),
                     text.size());
}

Error read_input(std::string& pending, bool& ended) {
    char chunk[4096];
    ssize_t n = 0;
    do {
        n = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return static_cast<Error>(errno);
    }
    pending.append(chunk, static_cast<size_t>(n));
    ended = n == 0;
    return 0;
}

std::string decode_typed_line(const std::string& line) {
    // A Linux path is bytes: whatever was typed is the name.
    return line;
}

}  // namespace os
