// The Win32 file calls of the Windows layer, each made in one place. The programs make them
// directly (win32_calls.cpp); the tests link a stand-in that can make them fail, end early, write
// short or hang, and that logs their order (tests/support/win32_seam.cpp).
#pragma once

#include <windows.h>

#include <string>

namespace os::win32 {

HANDLE create_file(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags);
BOOL close_handle(HANDLE handle);
BOOL read_file(HANDLE file, void* buffer, DWORD size, DWORD* got);
BOOL write_file(HANDLE file, const void* bytes, DWORD size, DWORD* written);
BOOL flush_file(HANDLE file);
BOOL move_file(const std::wstring& from, const std::wstring& to, DWORD flags);
BOOL delete_file(const std::wstring& path);
BOOL create_hard_link(const std::wstring& link, const std::wstring& existing);

DWORD get_file_attributes(const std::wstring& path);
BOOL get_file_attributes_ex(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* data);
BOOL create_directory(const std::wstring& path);
HANDLE find_first_file(const std::wstring& pattern, WIN32_FIND_DATAW* found);
BOOL find_next_file(HANDLE search, WIN32_FIND_DATAW* found);
BOOL find_close(HANDLE search);

BOOL get_file_information(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL get_file_id(HANDLE file, FILE_ID_INFO* id);
DWORD get_final_path(HANDLE file, wchar_t* path, DWORD size);
BOOL set_basic_information(HANDLE file, FILE_BASIC_INFO* information);

}  // namespace os::win32
