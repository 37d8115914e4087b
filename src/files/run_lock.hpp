// The lock that makes a run the only one in a folder until it ends, however it ends.
#pragma once

#include <chrono>
#include <functional>

#include "files/place.hpp"
#include "os/files.hpp"

namespace files {

class RunLock {
  public:
    RunLock() = default;

    // Locks the folder for as long as the lock lives. While another run holds it, tells
    // `waiting` once and waits for it, up to `longest`; then throws a Failure (StillLocked).
    // Throws a Failure at Step::Lock when the folder cannot be locked at all.
    static RunLock take(const Place& folder, std::chrono::milliseconds longest,
                        const std::function<void()>& waiting);

    bool held() const { return lock_.is_open(); }

  private:
    explicit RunLock(os::File lock) : lock_(std::move(lock)) {}

    os::File lock_;
};

}  // namespace files
