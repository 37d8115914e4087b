// The console on Windows. A console gets text through its wide-character interface; a pipe or
// file gets UTF-8 bytes with Windows line breaks throughout, and a piped line that is no UTF-8 is
// read in the console's code page, or the system's without a console.
#include <windows.h>

#include "os/console.hpp"
#include "os/windows/handles.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The rest of a line typed at the console, with its line end; nothing left at end of input
// (Ctrl+Z at the start of a line, as cmd.exe reads it).
void read_console(HANDLE console, std::string& pending, bool& ended) {
    std::wstring line;
    wchar_t chunk[512];
    while (line.empty() || line.back() != L'\n') {
        DWORD got = 0;
        if (!ReadConsoleW(console, chunk, 512, &got, nullptr) || got == 0) {
            break;
        }
        line.append(chunk, got);
    }
    ended = line.empty() || line.front() == L'\x1a';
    if (!ended) {
        pending += narrow(line);
    }
}

Error read_bytes(HANDLE input, std::string& pending, bool& ended) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr)) {
        const DWORD error = GetLastError();
        ended = error == ERROR_BROKEN_PIPE;  // the writing end has closed: the end of input
        return ended ? 0 : error;
    }
    pending.append(chunk, got);
    ended = got == 0;
    return 0;
}

}  // namespace

Error write_text(Stream stream, const std::string& text) {
    const HANDLE handle =
        GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (is_console(handle)) {
        const std::wstring wide = widen(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr)
                   ? 0
                   : GetLastError();
    }
    std::string bytes;
    for (char c : text) {
        bytes += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return write_all(handle, bytes.data(), bytes.size());
}

Error read_input(std::string& pending, bool& ended) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(input)) {
        read_console(input, pending, ended);
        return 0;
    }
    return read_bytes(input, pending, ended);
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

}  // namespace os
