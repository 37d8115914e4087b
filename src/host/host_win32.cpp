// The file primitives of the host on Windows. Path text arrives as UTF-8 and meets Win32 as
// UTF-16; only the wide functions are called, and the file calls go through the test seam.
#include <windows.h>

#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/machine.hpp"
#include "host/utf16.hpp"
#include "host/win32_helpers.hpp"
#include "host/win32_seam.hpp"

namespace host {

namespace {

// Chunk for copying files; the run's memory stays flat for files of any size.
const DWORD COPY_CHUNK = 1 << 20;

const wchar_t* const PARTIAL_SUFFIX = L".ouo-partial";

// The run's lock beside the program: a file that only one run can hold open, which Windows
// deletes when it is closed, or when the process that held it ends.
const wchar_t* const LOCK_NAME = L"\\OuO_lock.tmp";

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

machine::Error last_error() {
    return GetLastError();
}

HANDLE handle_of(const machine::File& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

machine::Error opened(HANDLE handle, machine::File& file) {
    if (handle == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    file = machine::File(reinterpret_cast<std::intptr_t>(handle));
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
        const DWORD length = seam::call(
            "GetFinalPathNameByHandleW", DWORD{0}, GetFinalPathNameByHandleW, handle, path.data(),
            static_cast<DWORD>(path.size()), DWORD{FILE_NAME_NORMALIZED | VOLUME_NAME_DOS});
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

// The 128-bit file ID where the file system has one: the 64-bit index is not unique on ReFS.
void take_file_id(HANDLE file, machine::FileInfo& info) {
    FILE_ID_INFO id{};
    if (!seam::call("GetFileInformationByHandleEx", FALSE, GetFileInformationByHandleEx, file,
                    FileIdInfo, static_cast<void*>(&id), DWORD{sizeof id})) {
        return;  // an older file system: the 64-bit index is unique there
    }
    info.volume = id.VolumeSerialNumber;
    info.index_high = 0;
    info.index = 0;
    for (int i = 0; i < 8; ++i) {
        info.index |= std::uint64_t{id.FileId.Identifier[i]} << (8 * i);
        info.index_high |= std::uint64_t{id.FileId.Identifier[8 + i]} << (8 * i);
    }
}

// The drive whose answer a look at the path waits for: "X:", or "\\server\share".
std::string drive_of(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        return std::string(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) +
               ":";
    }
    if (path.rfind("\\\\", 0) == 0) {
        const size_t server_end = path.find('\\', 2);
        const size_t share_end =
            server_end == std::string::npos ? server_end : path.find('\\', server_end + 1);
        return path.substr(0, share_end);
    }
    return "";
}

}  // namespace

namespace machine {

const Error ACCESS_DENIED = ERROR_ACCESS_DENIED;

Error close_handle(std::intptr_t handle) {
    // A close that fails has let go of the handle all the same, so the seam fails it only after.
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    const std::wstring path = seam::path_of(file);
    const Error error = CloseHandle(file) ? 0 : last_error();
    seam::note_closed(file);
    return seam::fails("CloseHandle", path) ? last_error() : error;
}

NativePath native_path(const Place& place) {
    return long_form(widen(place.path));
}

std::string path_text_of(const NativePath& path) {
    std::wstring shown = path;
    strip_final_path_prefix(shown);
    return narrow(shown);
}

Error open_for_reading(const NativePath& path, File& file) {
    return opened(seam::create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN),
                  file);
}

Error get_info(const File& file, FileInfo& info) {
    BY_HANDLE_FILE_INFORMATION found{};
    if (!seam::call("GetFileInformationByHandle", FALSE, GetFileInformationByHandle,
                    handle_of(file), &found)) {
        return last_error();
    }
    info = info_of(found);
    take_file_id(handle_of(file), info);
    return 0;
}

Error read_some(const File& file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const DWORD asked = size < COPY_CHUNK ? static_cast<DWORD>(size) : COPY_CHUNK;
    if (!seam::read_file(handle_of(file), buffer, asked, &n)) {
        return last_error();
    }
    got = n;
    return 0;
}

Error find_target(const NativePath& path, Target& target) {
    target.real_path = path;
    File file;
    const Error error =
        opened(seam::create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    return opened(seam::create_file(real_path, GENERIC_WRITE | DELETE, 0, OPEN_EXISTING, 0), file);
}

NativePath partial_path_for(const NativePath& real_path) {
    // Beside the target, with the target's own separator: a "\\?\" path takes no doubled one.
    const size_t name_start = real_path.size() - name_part(real_path).size();
    return long_form(real_path.substr(0, name_start) + L"." + real_path.substr(name_start) +
                     PARTIAL_SUFFIX);
}

Error create_new(const NativePath& path, File& file, bool& exists) {
    const Error error = opened(seam::create_file(path, GENERIC_WRITE, 0, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN),
                               file);
    exists = error == ERROR_FILE_EXISTS;
    return error;
}

Error keep_attributes(const NativePath& old_file, const File& new_file) {
    const DWORD attributes = seam::get_file_attributes(old_file, old_file);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const Error error = last_error();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes_to_keep(attributes);
    if (basic.FileAttributes == 0) {
        return 0;
    }
    return seam::call("SetFileInformationByHandle", FALSE, SetFileInformationByHandle,
                      handle_of(new_file), FileBasicInfo, static_cast<void*>(&basic),
                      DWORD{sizeof basic})
               ? 0
               : last_error();
}

Error write_bytes(const File& to, const char* bytes, std::size_t size) {
    // A write that reports fewer bytes than it was given has written just those: the rest follows.
    while (size > 0) {
        const DWORD asked = size < COPY_CHUNK ? static_cast<DWORD>(size) : COPY_CHUNK;
        DWORD written = 0;
        if (!seam::write_file(handle_of(to), bytes, asked, &written)) {
            return last_error();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes += written;
        size -= written;
    }
    return 0;
}

Error copy_bytes(const File& from, const File& to, std::uint64_t, std::uint64_t& copied) {
    std::vector<char> chunk(COPY_CHUNK);
    copied = 0;
    while (true) {
        std::size_t got = 0;
        if (const Error error = read_some(from, chunk.data(), chunk.size(), got)) {
            return error;
        }
        if (got == 0) {
            return 0;
        }
        if (const Error error = write_bytes(to, chunk.data(), got)) {
            return error;
        }
        copied += got;
    }
}

Error flush(const File& file) {
    return seam::flush_file(handle_of(file)) ? 0 : last_error();
}

Error replace(const NativePath& from, const NativePath& to) {
    return seam::move_file(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : last_error();
}

Error make_replace_durable(const NativePath& path) {
    // MOVEFILE_WRITE_THROUGH promises to return only once a move is on the disk, but in writing
    // only for one done as a copy and a delete. No Win32 call flushes a folder; flushing a file
    // that was just renamed makes NTFS commit its log, which holds the rename.
    File renamed;
    if (const Error error =
            opened(seam::create_file(path, GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, 0),
                   renamed)) {
        return error;
    }
    const Error error = flush(renamed);
    const Error closed = renamed.close();
    return error != 0 ? error : closed;
}

Error remove_file(const NativePath& path) {
    return seam::delete_file(path) ? 0 : last_error();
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
    // By the replace, opening the file for writing and deleting has proven the rights: what
    // refuses it now is a handle that takes no part in sharing (a watcher, an indexer, a launcher
    // that looks at the file), which holds it as surely as the game does.
    if (error == ERROR_ACCESS_DENIED && (step == Step::Replace || step == Step::Durable)) {
        return FILE_IN_USE_ADVICE;
    }
    const bool writes_into_folder = step == Step::OpenTarget || step == Step::Create;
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

ExistenceLook existence_look(const Place& place) {
    // A NUL would end the path early and name a place other than the text.
    if (place.path.empty() || place.path.find('\0') != std::string::npos) {
        return {};
    }
    ExistenceLook look;
    look.drive = drive_of(place.path);
    look.ask = [wide = native_path(place)] {
        return seam::get_file_attributes(wide, L"look " + wide) != INVALID_FILE_ATTRIBUTES;
    };
    return look;
}

Error try_lock_folder(const std::string& folder, File& lock, bool& busy) {
    const std::wstring lock_file = long_form(widen(folder) + LOCK_NAME);
    const Error error =
        opened(seam::create_file(lock_file, GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE),
               lock);
    busy = error == ERROR_SHARING_VIOLATION;
    if (error != ERROR_ACCESS_DENIED) {
        return error;
    }
    // Refused: a lock file that is there is one whose holder has just closed it, and Windows is
    // deleting it; where there is none, the folder refuses new files. A run there can write no
    // backup or record into it that another run could spoil: it goes on without the lock.
    const DWORD there = GetFileAttributesW(lock_file.c_str());
    const Error looked = there == INVALID_FILE_ATTRIBUTES ? last_error() : 0;
    busy = looked != ERROR_FILE_NOT_FOUND;
    return busy ? error : 0;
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

}  // namespace machine

std::vector<Machine> find_machines() {
    return {Machine{}};
}

Machine default_machine() {
    return Machine{};
}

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

}  // namespace host
