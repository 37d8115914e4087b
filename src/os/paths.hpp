// Paths as the system takes them, and native path text as the layers above hold it.
#pragma once

#include <string>

namespace os {

// A path as the system's own calls take it: bytes on Linux, UTF-16 on Windows.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// The native path that native path text (UTF-8) names: as it is on Linux; on Windows in UTF-16,
// and in the "\\?\" form when it is too long for the short one.
NativePath native_path(const std::string& text);

// A native path as text, for a report.
std::string text_of(const NativePath& path);

// A fixed piece of a path, written with a leading backslash (\OuO_bkup.bin), as it joins a native
// folder on this system.
std::string native_piece(const std::string& piece);

// The drive that a look at native path text waits for: on Windows "X:" or "\\server\share";
// empty where there is none to tell.
std::string drive_of(const std::string& text);

// The folder part of a native path, keeping the separator of a root; and the name after it.
NativePath folder_of(const NativePath& path);
NativePath name_of(const NativePath& path);

// The path of the file of that name (UTF-8) in the folder of `path`, in the form the system takes.
NativePath sibling(const NativePath& path, const std::string& name);

}  // namespace os
