// The Win32 file calls of the Windows layer, for the tests: each call is counted and logged, and
// may meet the fault a test injected, or hang until its thread's I/O is cancelled.
#include "win32_seam.hpp"

#include <map>
#include <mutex>
#include <sstream>

#include "os/windows/win32_calls.hpp"
#include "os/windows/win32_text.hpp"

namespace seam {

namespace {

struct Injected {
    unsigned long counted = 0;
    unsigned long first = 0;
    unsigned long count = 0;
    Fault fault = Fault::Fail;
    DWORD error = 0;
    std::string only;
    std::string about;
    std::string faulted;
    std::string faulted_detail;
    std::string hangs;
    unsigned long hangs_ended = 0;
    bool logging = false;
    std::vector<std::string> log;
    std::map<HANDLE, std::wstring> paths;
};

// Questions run on threads of their own: every use of the state is under this lock.
std::mutex lock;
Injected injected;

// A pipe that no one writes to: a read from it waits until it is cancelled.
HANDLE never_written() {
    static HANDLE read_end = [] {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        CreatePipe(&read, &write, nullptr, 0);
        return read;  // the write end stays open, so the read never ends by itself
    }();
    return read_end;
}

void hang() {
    char byte = 0;
    DWORD got = 0;
    ReadFile(never_written(), &byte, 1, &got, nullptr);
    const DWORD error = GetLastError();
    {
        std::lock_guard<std::mutex> held(lock);
        ++injected.hangs_ended;
    }
    SetLastError(error);
}

// Whether this call meets the fault, and which.
bool meets(const char* name, const std::wstring& detail, Fault& fault) {
    std::lock_guard<std::mutex> held(lock);
    const std::string given = os::narrow(detail);
    if (injected.logging) {
        injected.log.push_back(std::string(name) + (given.empty() ? "" : " " + given));
    }
    if ((!injected.only.empty() && injected.only != name) ||
        given.find(injected.about) == std::string::npos) {
        return false;
    }
    ++injected.counted;
    if (injected.counted < injected.first || injected.counted >= injected.first + injected.count) {
        return false;
    }
    injected.faulted = name;
    injected.faulted_detail = given;
    fault = injected.fault;
    SetLastError(injected.error);
    return true;
}

bool hangs(const char* name) {
    std::lock_guard<std::mutex> held(lock);
    return injected.hangs == name;
}

// The fault this call meets, if any; waits first when the function hangs, and then fails.
bool faulted(const char* name, const std::wstring& detail, Fault& fault) {
    if (hangs(name)) {
        hang();
        fault = Fault::Fail;
        return true;
    }
    return meets(name, detail, fault);
}

// True when this call of the function is to fail; its error is then set.
bool fails(const char* name, const std::wstring& detail = L"") {
    Fault fault = Fault::Fail;
    return faulted(name, detail, fault) && fault == Fault::Fail;
}

std::wstring hexadecimal(DWORD value) {
    std::wostringstream text;
    text << std::hex << value;
    return text.str();
}

void note_opened(HANDLE handle, const std::wstring& path) {
    std::lock_guard<std::mutex> held(lock);
    injected.paths[handle] = path;
}

void note_closed(HANDLE handle) {
    std::lock_guard<std::mutex> held(lock);
    injected.paths.erase(handle);
}

std::wstring path_of(HANDLE handle) {
    std::lock_guard<std::mutex> held(lock);
    const auto found = injected.paths.find(handle);
    return found != injected.paths.end() ? found->second : L"?";
}

// True when the faults are early ends and the file is at its end: a read there brings nothing
// anyway, and meets no fault.
bool ends_anyway(HANDLE file) {
    {
        std::lock_guard<std::mutex> held(lock);
        if (injected.fault != Fault::EndEarly) {
            return false;
        }
    }
    LARGE_INTEGER at{};
    LARGE_INTEGER size{};
    return SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT) &&
           GetFileSizeEx(file, &size) && at.QuadPart >= size.QuadPart;
}

}  // namespace

void inject(unsigned long first, unsigned long count, Fault fault, DWORD error, const char* only,
            const char* about) {
    std::lock_guard<std::mutex> held(lock);
    const std::string hangs = injected.hangs;
    std::map<HANDLE, std::wstring> paths = std::move(injected.paths);
    injected = Injected{};
    injected.first = first;
    injected.count = count;
    injected.fault = fault;
    injected.error = error;
    injected.only = only != nullptr ? only : "";
    injected.about = about != nullptr ? about : "";
    injected.hangs = hangs;
    injected.logging = true;
    injected.paths = std::move(paths);
}

void inject_hang(const char* call) {
    std::lock_guard<std::mutex> held(lock);
    injected.hangs = call != nullptr ? call : "";
}

unsigned long calls_counted() {
    std::lock_guard<std::mutex> held(lock);
    return injected.counted;
}

std::string faulted_call() {
    std::lock_guard<std::mutex> held(lock);
    return injected.faulted;
}

std::string faulted_detail() {
    std::lock_guard<std::mutex> held(lock);
    return injected.faulted_detail;
}

unsigned long hangs_ended() {
    std::lock_guard<std::mutex> held(lock);
    return injected.hangs_ended;
}

std::vector<std::string> call_log() {
    std::lock_guard<std::mutex> held(lock);
    return injected.log;
}

}  // namespace seam

namespace os::win32 {

using seam::Fault;

HANDLE create_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
    if (seam::fails("CreateFileW", path + L"|" + seam::hexadecimal(disposition))) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle =
        CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        seam::note_opened(handle, path);
    }
    return handle;
}

BOOL close_handle(HANDLE handle) {
    // A close that fails has let go of the handle all the same, so the seam fails it only after.
    const std::wstring path = seam::path_of(handle);
    const BOOL closed = CloseHandle(handle);
    const DWORD error = GetLastError();
    seam::note_closed(handle);
    if (seam::fails("CloseHandle", path)) {
        return FALSE;
    }
    SetLastError(error);
    return closed;
}

BOOL read_file(HANDLE file, void* buffer, DWORD size, DWORD* got) {
    Fault fault = Fault::Fail;
    if (!seam::ends_anyway(file) && seam::faulted("ReadFile", seam::path_of(file), fault)) {
        if (fault == Fault::Fail) {
            return FALSE;
        }
        if (fault == Fault::EndEarly) {
            *got = 0;
            return TRUE;
        }
    }
    return ReadFile(file, buffer, size, got, nullptr);
}

BOOL write_file(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
    Fault fault = Fault::Fail;
    if (seam::faulted("WriteFile", seam::path_of(file), fault)) {
        if (fault == Fault::Fail) {
            return FALSE;
        }
        if (fault == Fault::ShortWrite && size > 1) {
            size /= 2;
        }
    }
    return WriteFile(file, bytes, size, written, nullptr);
}

BOOL flush_file(HANDLE file) {
    if (seam::fails("FlushFileBuffers", seam::path_of(file))) {
        return FALSE;
    }
    return FlushFileBuffers(file);
}

BOOL move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (seam::fails("MoveFileExW", from + L"|" + to + L"|" + seam::hexadecimal(flags))) {
        return FALSE;
    }
    return MoveFileExW(from.c_str(), to.c_str(), flags);
}

BOOL delete_file(const std::wstring& path) {
    if (seam::fails("DeleteFileW", path)) {
        return FALSE;
    }
    return DeleteFileW(path.c_str());
}

BOOL create_hard_link(const std::wstring& link, const std::wstring& existing) {
    if (seam::fails("CreateHardLinkW", link + L"|" + existing)) {
        return FALSE;
    }
    return CreateHardLinkW(link.c_str(), existing.c_str(), nullptr);
}

DWORD get_file_attributes(const std::wstring& path) {
    if (seam::fails("GetFileAttributesW", path)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(path.c_str());
}

BOOL get_file_attributes_ex(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (seam::fails("GetFileAttributesExW", path)) {
        return FALSE;
    }
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, data);
}

BOOL create_directory(const std::wstring& path) {
    if (seam::fails("CreateDirectoryW", path)) {
        return FALSE;
    }
    return CreateDirectoryW(path.c_str(), nullptr);
}

HANDLE find_first_file(const std::wstring& pattern, WIN32_FIND_DATAW* found) {
    if (seam::fails("FindFirstFileExW", pattern)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        seam::note_opened(search, pattern);
    }
    return search;
}

BOOL find_next_file(HANDLE search, WIN32_FIND_DATAW* found) {
    // Not a fault point: a listing that ends early is used as one that could not start
    // (FindFirstFileExW) is, and counting a call for each name would number the calls after it
    // by what the folder holds.
    return FindNextFileW(search, found);
}

BOOL find_close(HANDLE search) {
    // Not a fault point: nothing the programs do depends on its answer.
    seam::note_closed(search);
    return FindClose(search);
}

BOOL get_file_information(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    if (seam::fails("GetFileInformationByHandle", seam::path_of(file))) {
        return FALSE;
    }
    return GetFileInformationByHandle(file, information);
}

BOOL get_file_id(HANDLE file, FILE_ID_INFO* id) {
    if (seam::fails("GetFileInformationByHandleEx", seam::path_of(file))) {
        return FALSE;
    }
    return GetFileInformationByHandleEx(file, FileIdInfo, id, sizeof *id);
}

DWORD get_final_path(HANDLE file, wchar_t* path, DWORD size) {
    if (seam::fails("GetFinalPathNameByHandleW", seam::path_of(file))) {
        return 0;
    }
    return GetFinalPathNameByHandleW(file, path, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}

BOOL set_basic_information(HANDLE file, FILE_BASIC_INFO* information) {
    if (seam::fails("SetFileInformationByHandle", seam::path_of(file))) {
        return FALSE;
    }
    return SetFileInformationByHandle(file, FileBasicInfo, information, sizeof *information);
}

}  // namespace os::win32
