#include "files/failure.hpp"
#include "os/errors.hpp"

namespace files {

Failure::Failure(std::string path, Step step, os::Error error)
    : path_(std::move(path)),
      step_(step),
      error_(error),
      summary_(path_ + ": error " + std::to_string(error) + " at step " +
               std::to_string(static_cast<int>(step))) {}

Failure::Failure(std::string path, Step step, Reason reason)
    : path_(std::move(path)),
      step_(step),
      reason_(reason),
      summary_(path_ + ": reason " + std::to_string(static_cast<int>(reason)) + " at step " +
               std::to_string(static_cast<int>(step))) {}

void throw_if_failed(const std::string& path, Step step, os::Error error) {
    if (error != 0) {
        throw Failure(path, step, error);
    }
}

}  // namespace files
