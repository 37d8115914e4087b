// The Win32 file calls, made directly.
#include "os/windows/win32_calls.hpp"

namespace os::win32 {

HANDLE create_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL close_handle(HANDLE handle) {
    return CloseHandle(handle);
}

BOOL read_file(HANDLE file, void* buffer, DWORD size, DWORD* got) {
    return ReadFile(file, buffer, size, got, nullptr);
}

BOOL write_file(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
    return WriteFile(file, bytes, size, written, nullptr);
}

BOOL flush_file(HANDLE file) {
    return FlushFileBuffers(file);
}

BOOL move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
    return MoveFileExW(from.c_str(), to.c_str(), flags);
}

BOOL delete_file(const std::wstring& path) {
    return DeleteFileW(path.c_str());
}

BOOL create_hard_link(const std::wstring& link, const std::wstring& existing) {
    return CreateHardLinkW(link.c_str(), existing.c_str(), nullptr);
}

DWORD get_file_attributes(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

BOOL get_file_attributes_ex(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, data);
}

BOOL create_directory(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr);
}

HANDLE find_first_file(const std::wstring& pattern, WIN32_FIND_DATAW* found) {
    return FindFirstFileExW(pattern.c_str(), FindExInfoBasic, found, FindExSearchNameMatch, nullptr,
                            0);
}

BOOL find_next_file(HANDLE search, WIN32_FIND_DATAW* found) {
    return FindNextFileW(search, found);
}

BOOL find_close(HANDLE search) {
    return FindClose(search);
}

BOOL get_file_information(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return GetFileInformationByHandle(file, information);
}

BOOL get_file_id(HANDLE file, FILE_ID_INFO* id) {
    return GetFileInformationByHandleEx(file, FileIdInfo, id, sizeof *id);
}

DWORD get_final_path(HANDLE file, wchar_t* path, DWORD size) {
    return GetFinalPathNameByHandleW(file, path, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}

BOOL set_basic_information(HANDLE file, FILE_BASIC_INFO* information) {
    return SetFileInformationByHandle(file, FileBasicInfo, information, sizeof *information);
}

}  // namespace os::win32
