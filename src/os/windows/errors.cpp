// What Windows' error numbers mean to the run, and the system's own words for them.
#include <windows.h>

#include "os/errors.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

const Error ACCESS_DENIED = ERROR_ACCESS_DENIED;
const System THIS_SYSTEM = System::Windows;

ErrorKind kind_of(Error error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return ErrorKind::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ErrorKind::InUse;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ErrorKind::NotFound;
        case ERROR_WRITE_PROTECT:
            return ErrorKind::WriteProtected;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return ErrorKind::Exists;
        default:
            return ErrorKind::Other;
    }
}

std::string describe(Error error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    // A Chinese Windows ends its sentences with a full-width stop; the number follows it.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\u3002')) {
        message.pop_back();
    }
    return narrow(message);
}

bool is_transient(Error error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

}  // namespace os
