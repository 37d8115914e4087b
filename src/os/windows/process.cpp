// The process on Windows: no error dialog boxes, the program's own folder with links resolved,
// its elevation, the user's data folder, and the threads that the bounded looks may cancel.
#include <windows.h>

#include "os/process.hpp"
#include "os/windows/handles.hpp"
#include "os/windows/win32_calls.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

namespace {

std::wstring module_file(Error& error) {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = GetLastError();
            return L"";
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

void prepare_process() {
    // Probing an empty card reader must not stop the run with a "no disk in drive" box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

Error get_program_folder(std::string& folder) {
    Error error = 0;
    const std::wstring module = module_file(error);
    if (error != 0) {
        return error;
    }
    std::wstring resolved = module;
    const HANDLE handle = win32::create_file(
        module, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
    if (handle != INVALID_HANDLE_VALUE) {
        resolved = final_path(handle, module);
        win32::close_handle(handle);
    }
    folder = narrow(folder_part(resolved));
    return 0;
}

bool is_elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    const bool known =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length) != 0;
    CloseHandle(token);
    return known && elevation.TokenIsElevated != 0;
}

std::optional<std::string> environment_variable(const char* name) {
    const std::wstring wide_name = widen(name);
    std::wstring value(256, L'\0');
    while (true) {
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < value.size()) {
            value.resize(length);
            return narrow(value);
        }
        value.resize(length);
    }
}

std::optional<std::string> user_data_folder() {
    // Set by Windows for every signed-in user, and the same for the user run as administrator.
    return environment_variable("LOCALAPPDATA");
}

unsigned long process_id() {
    return GetCurrentProcessId();
}

std::intptr_t this_thread_for_cancelling() {
    // CancelSynchronousIo needs this right on the thread's handle.
    const HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
    return reinterpret_cast<std::intptr_t>(thread);
}

void cancel_waiting_io(std::intptr_t thread) {
    if (thread != 0) {
        CancelSynchronousIo(reinterpret_cast<HANDLE>(thread));
    }
}

void release_thread(std::intptr_t thread) {
    if (thread != 0) {
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    }
}

}  // namespace os
