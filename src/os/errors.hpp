// The system's errors as the layers above see them. This layer (os/) is the only one that calls
// the system or asks which system it is built for; each system gives its primitives in its own way
// (os/linux/, os/windows/). A primitive returns the system's error number (errno, or
// GetLastError()), 0 when it worked, and never throws: what a failure means for the run is
// decided above it.
#pragma once

#include <string>

namespace os {

using Error = unsigned long;

// What the run needs to know of an error to say what to do about it, the same on every system.
enum class ErrorKind {
    Other,
    AccessDenied,    // the user may not (EACCES, EPERM; ERROR_ACCESS_DENIED)
    InUse,           // another program holds the file (ERROR_SHARING_VIOLATION, ..._LOCK_...)
    NotFound,        // nothing there (ENOENT; ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND)
    WriteProtected,  // a medium that takes no writes (EROFS; ERROR_WRITE_PROTECT)
    Exists,          // something is already there (EEXIST; ERROR_ALREADY_EXISTS, ..._FILE_EXISTS)
};
ErrorKind kind_of(Error error);

// The system's own words for the error, without a sentence's closing stop; empty where it has
// none.
std::string describe(Error error);

// An error that may pass by itself within moments: on Windows, a virus scanner, indexer or sync
// client that opened the file just after it was written.
bool is_transient(Error error);

// The error that writing to a read-only file meets.
extern const Error ACCESS_DENIED;

// The system this program is built for: what a player is told to do differs.
enum class System { Linux, Windows };
extern const System THIS_SYSTEM;

}  // namespace os
