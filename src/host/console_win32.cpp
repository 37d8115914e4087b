// The console of the host on Windows. A console gets text through its wide-character interface;
// a pipe or file gets UTF-8 bytes with Windows line breaks throughout, and a piped line that is no
// UTF-8 is read in the console's code page, or the system's without a console.
#include <windows.h>

#include <string>

#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/win32_helpers.hpp"

namespace host {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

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

bool read_input(std::string& pending) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return is_console(input) ? read_console(input, pending) : read_bytes(input, pending);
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

void write_line(const std::string& text) {
    if (!write_text(STD_OUTPUT_HANDLE, text + "\n")) {
        throw machine::failure("stdout", GetLastError());
    }
}

void write_error_line(const std::string& text) {
    // Nowhere left to report a failure here; the exit status still tells.
    write_text(STD_ERROR_HANDLE, text + "\n");
}

}  // namespace host
