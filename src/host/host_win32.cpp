// The host on Windows. Path text arrives as UTF-8 and meets Win32 as UTF-16; only the wide
// functions are called.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/utf16.hpp"
#include "host/win32_helpers.hpp"

namespace host {

namespace {

// Chunk for copying files; the run's memory stays flat for files of any size.
const DWORD COPY_CHUNK = 1 << 20;

const wchar_t* const PARTIAL_SUFFIX = L".ouo-partial";

const char* const RUN_AS_ADMINISTRATOR_ADVICE =
    "這個資料夾要有系統管理員權限才能寫入：請在 ouo-patch.exe "
    "上按右鍵，選擇「以系統管理員身分執行」。";
const char* const READ_ONLY_FILE_ADVICE =
    "這個檔案是唯讀的：請在檔案上按右鍵，選「內容」，取消勾選「唯讀」後再執行一次。";
const char* const FILE_IN_USE_ADVICE =
    "遊戲或它的啟動器正開著這個檔案：請先把它們完全關閉，再執行一次。";
const char* const SECURITY_PROGRAM_ADVICE =
    "資料夾在，卻不能在裡面建立新檔案：防毒或安全性程式（例如 Windows "
    "安全性的「受控制的資料夾存取」）可能擋住了寫入，請允許 ouo-patch.exe 後再執行一次。";

// Test seam: the copy's and the comparison's Win32 file calls go through `call`, which a test
// can make fail on purpose (inject_call_failures). It stands where an interposing library stands
// on Linux, which Windows has no easy equivalent of.
struct InjectedFailures {
    unsigned long counted = 0;
    unsigned long first = 0;
    unsigned long count = 0;
    DWORD error = 0;
    std::string only;
    std::string hangs;  // a call that never returns, as on a share whose host is gone

    bool fires(const char* name) {
        if (hangs == name) {
            Sleep(INFINITE);
        }
        if (!only.empty() && only != name) {
            return false;
        }
        ++counted;
        if (counted < first || counted >= first + count) {
            return false;
        }
        SetLastError(error);
        return true;
    }
};

InjectedFailures injected;

template <typename Result, typename Function, typename... Args>
Result call(const char* name, Result failed, Function function, Args... args) {
    return injected.fires(name) ? failed : function(args...);
}

machine::Error last_error() {
    return GetLastError();
}

HANDLE handle_of(const machine::File& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

machine::File file_of(HANDLE handle) {
    return machine::File(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE create_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
    return call("CreateFileW", INVALID_HANDLE_VALUE, CreateFileW, path.c_str(), access, share,
                static_cast<SECURITY_ATTRIBUTES*>(nullptr), disposition, flags, HANDLE{nullptr});
}

machine::Error opened(HANDLE handle, machine::File& file) {
    if (handle == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    file = file_of(handle);
    return 0;
}

std::string system_message(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "Windows error " + std::to_string(error);
    }
    return narrow(message) + " (" + std::to_string(error) + ")";
}

// The path that the open handle finally names, links resolved; `fallback` when none usable.
std::wstring final_path(HANDLE handle, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = call("GetFinalPathNameByHandleW", DWORD{0}, GetFinalPathNameByHandleW,
                                  handle, path.data(), static_cast<DWORD>(path.size()),
                                  DWORD{FILE_NAME_NORMALIZED | VOLUME_NAME_DOS});
        if (length == 0) {
            return fallback;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    return strip_final_path_prefix(path) ? path : fallback;
}

std::wstring module_file() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw machine::failure("GetModuleFileNameW", GetLastError());
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

machine::FileInfo info_of(const BY_HANDLE_FILE_INFORMATION& found) {
    machine::FileInfo info;
    info.volume = found.dwVolumeSerialNumber;
    info.index = (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow;
    info.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    info.is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.is_regular = !info.is_folder;
    info.read_only = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return info;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Console text goes through the console's wide interface; a pipe or file gets UTF-8 bytes with
// Windows line breaks throughout.
bool write_text(DWORD stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(stream);
    if (is_console(handle)) {
        const std::wstring wide = widen(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
    std::string bytes;
    for (char c : text) {
        bytes += c == '\n' ? "\r\n" : std::string(1, c);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                       &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// The rest of a line typed at the console, with its line end; nothing left at end of input
// (Ctrl+Z at the start of a line, as cmd.exe reads it).
bool read_console(HANDLE console, std::string& pending) {
    std::wstring line;
    wchar_t chunk[512];
    while (line.empty() || line.back() != L'\n') {
        DWORD got = 0;
        if (!ReadConsoleW(console, chunk, 512, &got, nullptr) || got == 0) {
            break;
        }
        line.append(chunk, got);
    }
    if (line.empty() || line.front() == L'\x1a') {
        return false;
    }
    pending += narrow(line);
    return true;
}

bool read_bytes(HANDLE input, std::string& pending) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE) {
            return false;  // the writing end has closed: the end of input
        }
        throw machine::failure("stdin", error);
    }
    pending.append(chunk, got);
    return got > 0;
}

}  // namespace

namespace machine {

const Error ACCESS_DENIED = ERROR_ACCESS_DENIED;

Error close_handle(std::intptr_t handle) {
    // A close that fails has let go of the handle all the same, so the seam fails it only after.
    const Error error = CloseHandle(reinterpret_cast<HANDLE>(handle)) ? 0 : last_error();
    return injected.fires("CloseHandle") ? last_error() : error;
}

NativePath native_path(const std::string& path_text) {
    return long_form(widen(path_text));
}

Error open_for_reading(const NativePath& path, File& file) {
    return opened(create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN),
                  file);
}

Error get_info(const File& file, FileInfo& info) {
    BY_HANDLE_FILE_INFORMATION found{};
    if (!call("GetFileInformationByHandle", FALSE, GetFileInformationByHandle, handle_of(file),
              &found)) {
        return last_error();
    }
    info = info_of(found);
    return 0;
}

Error read_some(const File& file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const DWORD asked = size < COPY_CHUNK ? static_cast<DWORD>(size) : COPY_CHUNK;
    if (!call("ReadFile", FALSE, ReadFile, handle_of(file), static_cast<void*>(buffer), asked, &n,
              static_cast<OVERLAPPED*>(nullptr))) {
        return last_error();
    }
    got = n;
    return 0;
}

Error find_target(const NativePath& path, Target& target) {
    target.real_path = path;
    File file;
    const Error error =
        opened(create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS),
               file);
    if (error != 0) {
        target.exists = false;
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    target.exists = true;
    target.real_path = long_form(final_path(handle_of(file), path));
    return get_info(file, target.info);
}

Error open_for_replacing(const NativePath& real_path, File& file) {
    return opened(create_file(real_path, GENERIC_WRITE | DELETE, 0, OPEN_EXISTING, 0), file);
}

NativePath partial_path_for(const NativePath& real_path) {
    // Beside the target, with the target's own separator: a "\\?\" path takes no doubled one.
    const size_t name_start = real_path.size() - name_part(real_path).size();
    return long_form(real_path.substr(0, name_start) + L"." + real_path.substr(name_start) +
                     PARTIAL_SUFFIX);
}

Error create_new(const NativePath& path, File& file) {
    return opened(create_file(path, GENERIC_WRITE, 0, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN),
                  file);
}

Error keep_attributes(const NativePath& old_file, const File& new_file) {
    const DWORD attributes =
        call("GetFileAttributesW", INVALID_FILE_ATTRIBUTES, GetFileAttributesW, old_file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const Error error = last_error();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes_to_keep(attributes);
    if (basic.FileAttributes == 0) {
        return 0;
    }
    return call("SetFileInformationByHandle", FALSE, SetFileInformationByHandle,
                handle_of(new_file), FileBasicInfo, static_cast<void*>(&basic), DWORD{sizeof basic})
               ? 0
               : last_error();
}

Error copy_bytes(const File& from, const File& to, std::uint64_t) {
    std::vector<char> chunk(COPY_CHUNK);
    while (true) {
        std::size_t got = 0;
        if (const Error error = read_some(from, chunk.data(), chunk.size(), got)) {
            return error;
        }
        if (got == 0) {
            return 0;
        }
        DWORD written = 0;
        if (!call("WriteFile", FALSE, WriteFile, handle_of(to),
                  static_cast<const void*>(chunk.data()), static_cast<DWORD>(got), &written,
                  static_cast<OVERLAPPED*>(nullptr)) ||
            written != got) {
            const Error error = last_error();
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
    }
}

Error flush(const File& file) {
    return call("FlushFileBuffers", FALSE, FlushFileBuffers, handle_of(file)) ? 0 : last_error();
}

Error replace(const NativePath& from, const NativePath& to) {
    return call("MoveFileExW", FALSE, MoveFileExW, from.c_str(), to.c_str(),
                DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH})
               ? 0
               : last_error();
}

Error flush_folder_of(const NativePath&) {
    // MOVEFILE_WRITE_THROUGH returned only once the rename was on the disk.
    return 0;
}

Error remove_file(const NativePath& path) {
    return call("DeleteFileW", FALSE, DeleteFileW, path.c_str()) ? 0 : last_error();
}

bool is_transient(Error error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

std::string describe(Error error) {
    return system_message(error);
}

std::string advice_for(Error error, Step step, bool elevated) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return FILE_IN_USE_ADVICE;
    }
    if (step == Step::ReadOnly) {
        return READ_ONLY_FILE_ADVICE;
    }
    const bool writes_into_folder =
        step == Step::OpenTarget || step == Step::Create || step == Step::Replace;
    if (error == ERROR_ACCESS_DENIED && writes_into_folder && !elevated) {
        return RUN_AS_ADMINISTRATOR_ADVICE;
    }
    // Controlled folder access answers "not found" for a new file in a folder that is there; a
    // missing folder would be ERROR_PATH_NOT_FOUND.
    if (error == ERROR_FILE_NOT_FOUND && step == Step::Create) {
        return SECURITY_PROGRAM_ADVICE;
    }
    return "";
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

bool read_input(std::string& pending) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return is_console(input) ? read_console(input, pending) : read_bytes(input, pending);
}

std::function<bool()> existence_look(const std::string& path_text) {
    // A NUL would end the path early and name a place other than the text.
    if (path_text.empty() || path_text.find('\0') != std::string::npos) {
        return nullptr;
    }
    return [wide = native_path(path_text)] {
        return call("GetFileAttributesW", INVALID_FILE_ATTRIBUTES, GetFileAttributesW,
                    wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
}

std::string decode_typed_line(const std::string& line) {
    // cmd's echo writes in the console's code page; with no console, programs write in the ANSI
    // one.
    UINT code_page = GetConsoleCP();
    if (code_page == 0) {
        code_page = GetACP();
    }
    const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, line.data(),
                                           static_cast<int>(line.size()), nullptr, 0);
    if (code_page == CP_UTF8 || length <= 0) {
        return line;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()),
                        wide.data(), length);
    return narrow(wide);
}

}  // namespace machine

size_t count_machines() {
    return 1;
}

void choose_machine(size_t) {}

void prepare_process() {
    // Probing an empty card reader must not stop the run with a "no disk in drive" box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string get_program_folder() {
    const std::wstring module = module_file();
    std::wstring resolved = module;
    const HANDLE handle =
        CreateFileW(module.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        resolved = final_path(handle, module);
        CloseHandle(handle);
    }
    return narrow(folder_part(resolved));
}

void write_line(const std::string& text) {
    if (!write_text(STD_OUTPUT_HANDLE, text + "\n")) {
        throw machine::failure("stdout", GetLastError());
    }
}

void write_error_line(const std::string& text) {
    // Nowhere left to report a failure here; the exit status still tells.
    write_text(STD_ERROR_HANDLE, text + "\n");
}

void inject_call_failures(unsigned long first, unsigned long count, DWORD error, const char* only) {
    injected = InjectedFailures{0, first, count, error, only != nullptr ? only : "", ""};
}

void inject_hang(const char* call) {
    injected.hangs = call != nullptr ? call : "";
}

unsigned long file_calls_counted() {
    return injected.counted;
}

}  // namespace host
