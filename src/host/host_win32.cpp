// The host on Windows. Path text arrives as UTF-8 and meets Win32 as UTF-16; only the wide
// functions are called.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "line_input.hpp"

namespace {

// Chunk for copying and comparing files; the run's memory stays flat for files of any size.
const DWORD CHUNK = 1 << 20;

// Appended to a target's name for the copy in progress. A fixed name, so that a run that was
// killed half-way leaves at most one such file per target, and the next run clears it.
const wchar_t* const PARTIAL_SUFFIX = L".ouo-partial";

// Prefixes of paths that Win32 takes literally and at any length.
const std::wstring LONG_PATH_PREFIX = L"\\\\?\\";
const std::wstring LONG_UNC_PREFIX = L"\\\\?\\UNC\\";

std::wstring widen(const std::string& text) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string narrow(const std::wstring& wide) {
    return utf16_to_utf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

// The path as Win32 takes it at any length. Without the long-path setting of Windows, a path of
// MAX_PATH or more works only in the "\\?\" form, which Win32 takes literally: such a path is
// first made full and normal (doubled separators, "." and "..", trailing blanks and dots), as
// Win32 would read it in the short form.
std::wstring long_form(const std::wstring& path) {
    if (path.size() < MAX_PATH - 12 || path.rfind(LONG_PATH_PREFIX, 0) == 0 ||
        path.rfind(L"\\\\.\\", 0) == 0) {
        return path;
    }
    std::wstring full(path.size() + MAX_PATH, L'\0');
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return path;
    }
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) {
        return LONG_UNC_PREFIX + full.substr(2);
    }
    return full.size() >= 3 && full[1] == L':' ? LONG_PATH_PREFIX + full : path;
}

std::wstring api_path(const std::string& text) {
    return long_form(widen(text));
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

std::runtime_error failure(const std::string& path, DWORD error) {
    return std::runtime_error(path + ": " + system_message(error));
}

std::runtime_error failure(const std::string& path, const std::string& reason) {
    return std::runtime_error(path + ": " + reason);
}

// The usable Windows path behind a final path name: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is
// "\\s\x"; anything else (such as Wine's "\\?\unix\...") is no path a user could type.
bool strip_final_path_prefix(std::wstring& path) {
    if (path.rfind(LONG_UNC_PREFIX, 0) == 0) {
        path = L"\\\\" + path.substr(LONG_UNC_PREFIX.size());
        return true;
    }
    const size_t prefix = LONG_PATH_PREFIX.size();
    if (path.rfind(LONG_PATH_PREFIX, 0) == 0 && path.size() >= prefix + 3 &&
        path[prefix + 1] == L':' && path[prefix + 2] == L'\\') {
        path = path.substr(prefix);
        return true;
    }
    return false;
}

// The path that the open handle finally names, links resolved; `fallback` when none usable.
std::wstring final_path(HANDLE handle, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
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
            throw failure("GetModuleFileNameW", GetLastError());
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The folder part of a path, keeping the backslash of a drive root ("D:\").
std::wstring folder_part(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L".";
    }
    if (slash == 2 && path[1] == L':') {
        return path.substr(0, 3);
    }
    return path.substr(0, slash);
}

std::wstring name_part(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

HANDLE open_for_reading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads up to `size` bytes, fewer only at the end of the file. False on error.
bool read_fully(HANDLE file, char* buffer, DWORD size, DWORD& got) {
    got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, buffer + got, size - got, &n, nullptr)) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    return true;
}

bool same_contents(HANDLE a, HANDLE b) {
    std::vector<char> chunk_a(CHUNK);
    std::vector<char> chunk_b(CHUNK);
    while (true) {
        DWORD got_a = 0;
        DWORD got_b = 0;
        if (!read_fully(a, chunk_a.data(), CHUNK, got_a) ||
            !read_fully(b, chunk_b.data(), CHUNK, got_b) || got_a != got_b) {
            return false;
        }
        if (got_a == 0) {
            return true;
        }
        if (memcmp(chunk_a.data(), chunk_b.data(), got_a) != 0) {
            return false;
        }
    }
}

// Copies the rest of `in` to `out`. Returns 0 or the error of the step that failed.
DWORD copy_bytes(HANDLE in, HANDLE out) {
    std::vector<char> chunk(CHUNK);
    while (true) {
        DWORD got = 0;
        if (!read_fully(in, chunk.data(), CHUNK, got)) {
            return GetLastError();
        }
        if (got == 0) {
            return 0;
        }
        DWORD written = 0;
        if (!WriteFile(out, chunk.data(), got, &written, nullptr) || written != got) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
    }
}

// The attributes of a target that its new contents keep: those a program may set.
const DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// What the copy needs to know of an existing target.
struct ExistingTarget {
    std::wstring real_path;
    DWORD attributes = 0;
};

// Checks that the target is one an overwriting copy could write, and finds the file it finally
// names. Leaves `found` as it is when there is no target yet.
void check_existing_target(const std::string& target, const std::wstring& wide_target,
                           const BY_HANDLE_FILE_INFORMATION& source_info, ExistingTarget& found) {
    const HANDLE handle =
        CreateFileW(wide_target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return;
        }
        throw failure(target, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD error = GetLastError();
    found.real_path = long_form(final_path(handle, wide_target));
    CloseHandle(handle);
    if (!known) {
        throw failure(target, error);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw failure(target, "這是資料夾，不是檔案");
    }
    if (info.dwVolumeSerialNumber == source_info.dwVolumeSerialNumber &&
        info.nFileIndexHigh == source_info.nFileIndexHigh &&
        info.nFileIndexLow == source_info.nFileIndexLow) {
        throw failure(target, "來源與目標是同一個檔案");
    }
    // Windows refuses to overwrite a read-only file; Wine, run by root, would not.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw failure(target, ERROR_ACCESS_DENIED);
    }
    // Fails as the overwrite would: access refused, or the game holds the file open.
    const HANDLE probe =
        CreateFileW(found.real_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        throw failure(target, GetLastError());
    }
    CloseHandle(probe);
    found.attributes = info.dwFileAttributes & KEPT_ATTRIBUTES;
}

// Writes the source's bytes into the new file `partial` and puts it in the target's place.
// Returns 0 or the error of the step that failed; `partial` is then still there.
DWORD fill_and_replace(HANDLE in, HANDLE out, const std::wstring& partial,
                       const std::wstring& real_target, DWORD attributes) {
    DWORD error = copy_bytes(in, out);
    if (error == 0 && !FlushFileBuffers(out)) {
        error = GetLastError();
    }
    if (!CloseHandle(out) && error == 0) {
        error = GetLastError();
    }
    if (error == 0 && attributes != 0 && !SetFileAttributesW(partial.c_str(), attributes)) {
        error = GetLastError();
    }
    if (error == 0 && !MoveFileExW(partial.c_str(), real_target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    return error;
}

void copy_opened_source(HANDLE in, const BY_HANDLE_FILE_INFORMATION& source_info,
                        const std::string& target) {
    const std::wstring wide_target = api_path(target);
    ExistingTarget existing{wide_target, 0};
    check_existing_target(target, wide_target, source_info, existing);

    const std::wstring& real_target = existing.real_path;
    const std::wstring partial =
        folder_part(real_target) + L"\\." + name_part(real_target) + PARTIAL_SUFFIX;
    DeleteFileW(partial.c_str());  // what a killed run left behind
    const HANDLE out = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        throw failure(target, GetLastError());
    }
    const DWORD error = fill_and_replace(in, out, partial, real_target, existing.attributes);
    if (error != 0) {
        DeleteFileW(partial.c_str());
        throw failure(target, error);
    }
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
        throw failure("stdin", error);
    }
    pending.append(chunk, got);
    return got > 0;
}

}  // namespace

namespace host {

void prepare_process() {
    // Probing an empty card reader must not stop the run with a "no disk in drive" box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool path_exists(const std::string& path) {
    // A NUL would end the path early and name a place other than the text.
    return !path.empty() && path.find('\0') == std::string::npos &&
           GetFileAttributesW(api_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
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

bool files_hold_same_bytes(const std::string& a, const std::string& b) {
    const HANDLE file_a = open_for_reading(api_path(a));
    const HANDLE file_b = open_for_reading(api_path(b));
    bool same = false;
    LARGE_INTEGER size_a{};
    LARGE_INTEGER size_b{};
    if (file_a != INVALID_HANDLE_VALUE && file_b != INVALID_HANDLE_VALUE &&
        GetFileSizeEx(file_a, &size_a) && GetFileSizeEx(file_b, &size_b) &&
        size_a.QuadPart == size_b.QuadPart) {
        same = same_contents(file_a, file_b);
    }
    for (HANDLE file : {file_a, file_b}) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    return same;
}

void copy_file_contents(const std::string& source, const std::string& target) {
    const HANDLE in = open_for_reading(api_path(source));
    if (in == INVALID_HANDLE_VALUE) {
        throw failure(source, GetLastError());
    }
    try {
        BY_HANDLE_FILE_INFORMATION source_info{};
        if (!GetFileInformationByHandle(in, &source_info)) {
            throw failure(source, GetLastError());
        }
        copy_opened_source(in, source_info, target);
    } catch (...) {
        CloseHandle(in);
        throw;
    }
    CloseHandle(in);
}

void write_line(const std::string& text) {
    if (!write_text(STD_OUTPUT_HANDLE, text + "\n")) {
        throw failure("stdout", GetLastError());
    }
}

void write_error_line(const std::string& text) {
    // Nowhere left to report a failure here; the exit status still tells.
    write_text(STD_ERROR_HANDLE, text + "\n");
}

std::string read_line() {
    static std::string pending;
    static bool ended = false;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const bool console = is_console(input);
    const std::optional<std::string> line = read_next_line(pending, ended, [&](std::string& more) {
        return console ? read_console(input, more) : read_bytes(input, more);
    });
    if (!line) {
        throw failure("stdin", "輸入已結束");
    }
    return *line;
}

}  // namespace host
