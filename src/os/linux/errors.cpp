// What errno numbers mean to the run, and their words.
#include <cerrno>
#include <cstring>

#include "os/errors.hpp"

namespace os {

const Error ACCESS_DENIED = EACCES;
const System THIS_SYSTEM = System::Linux;

ErrorKind kind_of(Error error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return ErrorKind::AccessDenied;
        case ENOENT:
            return ErrorKind::NotFound;
        case EROFS:
            return ErrorKind::WriteProtected;
        case EEXIST:
            return ErrorKind::Exists;
        default:
            return ErrorKind::Other;
    }
}

std::string describe(Error error) {
    return std::strerror(static_cast<int>(error));
}

bool is_transient(Error) {
    return false;
}

}  // namespace os
