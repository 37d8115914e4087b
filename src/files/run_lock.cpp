#include "files/run_lock.hpp"

#include <thread>

#include "files/failure.hpp"
#include "os/files.hpp"

namespace files {

namespace {

// How often a run that waits for another tries the lock again.
const std::chrono::milliseconds LOCK_POLL{100};

}  // namespace

RunLock RunLock::take(const Place& folder, std::chrono::milliseconds longest,
                      const std::function<void()>& waiting) {
    const os::NativePath native = native_path(folder);
    const auto give_up_at = std::chrono::steady_clock::now() + longest;
    bool told = false;
    while (true) {
        os::File lock;
        bool busy = false;
        const os::Error error = os::try_lock_folder(native, lock, busy);
        if (!busy) {
            throw_if_failed(shown_path(folder), Step::Lock, error);
            return RunLock(std::move(lock));
        }
        if (std::chrono::steady_clock::now() >= give_up_at) {
            throw Failure(shown_path(folder), Step::Lock, Reason::StillLocked);
        }
        if (!told) {
            waiting();
            told = true;
        }
        std::this_thread::sleep_for(LOCK_POLL);
    }
}

}  // namespace files
