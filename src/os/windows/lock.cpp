// The lock of a folder on Windows: a hidden file in it that only one run can hold open, and that
// Windows deletes when it is closed, or when the process that held it ends.
#include <windows.h>

#include "os/files.hpp"
#include "os/windows/win32_calls.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

namespace {

const wchar_t* const LOCK_NAME = L"\\OuO_lock.tmp";

}  // namespace

Error try_lock_folder(const NativePath& folder, File& lock, bool& busy) {
    const std::wstring lock_file = long_form(folder + LOCK_NAME);
    const HANDLE handle =
        win32::create_file(lock_file, GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
    const Error error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (error == 0) {
        lock = File(reinterpret_cast<std::intptr_t>(handle));
    }
    busy = error == ERROR_SHARING_VIOLATION;
    if (error != ERROR_ACCESS_DENIED) {
        return error;
    }
    // Refused: a lock file that is there is one whose holder has just closed it, and Windows is
    // deleting it (busy, for a moment); where there is none, the folder refuses new files.
    const DWORD there = win32::get_file_attributes(lock_file);
    const Error looked = there == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    busy = looked != ERROR_FILE_NOT_FOUND;
    return error;
}

}  // namespace os
