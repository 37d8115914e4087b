// Paths on Linux are bytes, taken as they are; "/" separates their parts.
#include <algorithm>

#include "os/paths.hpp"

namespace os {

NativePath native_path(const std::string& text) {
    return text;
}

std::string text_of(const NativePath& path) {
    return path;
}

std::string native_piece(const std::string& piece) {
    std::string native = piece;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string drive_of(const std::string&) {
    return "";
}

NativePath folder_of(const NativePath& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

NativePath name_of(const NativePath& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

NativePath sibling(const NativePath& path, const std::string& name) {
    return path.substr(0, path.size() - name_of(path).size()) + name;
}

}  // namespace os
