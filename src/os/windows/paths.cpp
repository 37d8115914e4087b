// Path text meets Win32 as UTF-16, in the long form when it needs it.
#include <windows.h>

#include "os/paths.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

NativePath native_path(const std::string& text) {
    return long_form(widen(text));
}

std::string text_of(const NativePath& path) {
    std::wstring shown = path;
    strip_final_path_prefix(shown);
    return narrow(shown);
}

std::string native_piece(const std::string& piece) {
    return piece;
}

std::string drive_of(const std::string& text) {
    if (text.size() >= 2 && text[1] == ':') {
        return std::string(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) +
               ":";
    }
    if (text.rfind("\\\\", 0) == 0) {
        const size_t server_end = text.find('\\', 2);
        const size_t share_end =
            server_end == std::string::npos ? server_end : text.find('\\', server_end + 1);
        return text.substr(0, share_end);
    }
    return "";
}

NativePath folder_of(const NativePath& path) {
    return folder_part(path);
}

NativePath name_of(const NativePath& path) {
    return name_part(path);
}

NativePath sibling(const NativePath& path, const std::string& name) {
    // With the path's own separator: a "\\?\" path takes no doubled one.
    return long_form(path.substr(0, path.size() - name_part(path).size()) + widen(name));
}

}  // namespace os
