// What the Windows layer does with an open handle, for its files, its process and its console.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "os/errors.hpp"

namespace os {

// The path that the open handle finally names, links resolved; `fallback` when there is no
// usable one (as for a file outside every drive under Wine).
std::wstring final_path(HANDLE handle, const std::wstring& fallback);

// Writes all the bytes through the handle, going on after a write that wrote only some of them.
Error write_all(HANDLE handle, const char* bytes, std::size_t size);

}  // namespace os
