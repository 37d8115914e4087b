// What the host's portable part (host.cpp) asks of the machine below it. host.cpp writes the
// crash-safe copy, the byte comparison, the probes, the run lock, the reading of typed lines and
// the failure report once; each machine's files give it these few primitives.
//
// A primitive returns the machine's error number (errno, or GetLastError()), 0 when it worked,
// and never throws: what a failure means for the run is decided above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "host/host.hpp"

namespace host::machine {

// A path as the machine's own calls take it: bytes on Linux, UTF-16 on Windows.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

using Error = unsigned long;

// The error a write to a read-only file meets (EACCES, ERROR_ACCESS_DENIED).
extern const Error ACCESS_DENIED;

// An open file that closes itself. The handle is a descriptor on Linux and a HANDLE on Windows;
// -1 (INVALID_HANDLE_VALUE on Windows) stands for none on both.
class File {
  public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ != -1; }
    std::intptr_t get() const { return handle_; }

    // Closes the file now. Its error matters for a file just written: the last of its data may
    // have been lost.
    Error close();

  private:
    std::intptr_t release();

    std::intptr_t handle_ = -1;
};

Error close_handle(std::intptr_t handle);

// The path that the place's text names on its machine.
NativePath native_path(const Place& place);

// A native path as text for a report.
std::string path_text_of(const NativePath& path);

struct FileInfo {
    // With `index_high` and `index`: the same three mean the same file.
    std::uint64_t volume = 0;
    std::uint64_t index_high = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    bool is_folder = false;
    bool is_regular = false;  // a plain file: no folder, device or pipe
    bool read_only = false;   // marked read-only, as Windows marks a file; never set on Linux
};

Error open_for_reading(const NativePath& path, File& file);
Error get_info(const File& file, FileInfo& info);

// Reads what is there, up to `size` bytes; `got` is 0 at the end of the file.
Error read_some(const File& file, char* buffer, std::size_t size, std::size_t& got);

// Where a write to `path` lands: the file it finally names, links followed. `exists` is false,
// and no error, when nothing is there yet.
struct Target {
    NativePath real_path;
    bool exists = false;
    FileInfo info;
};
Error find_target(const NativePath& path, Target& target);

// Opens the existing target with every right its replacement needs (writing, and on Windows
// deleting), sharing it with no one: whatever holds it open, or would refuse the replacement,
// fails here before anything is written.
Error open_for_replacing(const NativePath& real_path, File& file);

// The new file that is written beside the target and then renamed over it. A fixed name, so that
// a run that was killed half-way leaves at most one per target, and the next run clears it.
NativePath partial_path_for(const NativePath& real_path);

// Creates a new, empty file for writing; fails, with `exists` set, when something is already there.
Error create_new(const NativePath& path, File& file, bool& exists);

// Gives the new file what the file it replaces keeps: on Linux its permissions and owner (the
// owner only for a privileged process), on Windows the attributes a program may set. Nothing
// when `old_file` does not exist.
Error keep_attributes(const NativePath& old_file, const File& new_file);

// Copies everything from `from` (at its start, `size` bytes expected) to `to`, up to the end of
// `from`; `copied` is how much reached `to`, whether it worked or not. A read that brings nothing
// before `size` is reached is the end: whether that is right is for the caller to judge.
Error copy_bytes(const File& from, const File& to, std::uint64_t size, std::uint64_t& copied);

// Writes all of the bytes.
Error write_bytes(const File& to, const char* bytes, std::size_t size);

// Makes what was written to the file reach the disk.
Error flush(const File& file);

// Puts `from` in the place of `to` in one step: `to` is the old file or the new, never neither.
Error replace(const NativePath& from, const NativePath& to);

// Makes the last replace of `path` reach the disk: on Linux, by flushing its folder; on Windows,
// where no call flushes a folder, by flushing the renamed file, which commits the file system's
// log with the rename in it.
Error make_replace_durable(const NativePath& path);

Error remove_file(const NativePath& path);

// An error that may pass by itself within moments: on Windows, a virus scanner, indexer or sync
// client that opened the file just after it was written.
bool is_transient(Error error);

// The machine's own words for the error, with its number.
std::string describe(Error error);

// The failure report for what went wrong at `path` (a file, or a stream such as "stdin"):
// "path: the machine's reason". Made in one place, host.cpp, for every machine.
std::runtime_error failure(const std::string& path, Error error);

// Where in the run a failure happened, for choosing the advice that goes with it.
enum class Step {
    Read,        // opening or reading a file that is read
    FindTarget,  // looking at the file a copy will replace
    ReadOnly,    // that file is marked read-only
    OpenTarget,  // opening that file with the rights its replacement needs
    Create,      // creating a new file beside it, or the run's lock
    Write,       // writing the new file
    Replace,     // putting the new file in its place
    Durable,     // making that reach the disk
};

// One line telling the user what to do about the failure; empty when there is nothing to add.
// `elevated`: the process runs with administrator rights.
std::string advice_for(Error error, Step step, bool elevated);
bool is_elevated();

// The existence test of the place, as a look that may run on another thread.
struct ExistenceLook {
    // True when a file or folder of any kind is there; false when nothing is, and when the
    // machine cannot look. Everything that it needs is worked out on the caller's thread; it only
    // asks the disk, and may be left waiting there. Empty when no look is needed to know that
    // nothing is there (a NUL in the path, a drive letter with no drive).
    std::function<bool()> ask;
    // The drive whose answer it waits for (Linux: the folder a drive link leads to; Windows: the
    // drive or the share), empty when none: a drive that has not answered one look is not asked
    // again.
    std::string drive;
    // The place it looks at, where the machine can tell without a look, empty where it cannot:
    // the looks of one stage at one place share one answer. (The Wine prefixes of Proton all link
    // Z: to the same folder.)
    std::string place;
};
ExistenceLook existence_look(const Place& place);

// Tries once to make this the only run in the folder: `busy` is set when another run holds it.
// The lock lasts as long as `lock` is open, and ends with the process however it ends.
Error try_lock_folder(const std::string& folder, File& lock, bool& busy);

// A thread that waits in a call on the machine can be woken, on Windows, by cancelling its
// synchronous I/O: this is the calling thread's handle for that (0 where there is none), which
// release_thread gives back.
std::intptr_t this_thread_for_cancelling();
void cancel_waiting_io(std::intptr_t thread);
void release_thread(std::intptr_t thread);

// Appends what the next read of standard input brings; false at the end of input.
bool read_input(std::string& pending);

// A typed line that is no valid UTF-8, read as the text the machine most likely meant.
std::string decode_typed_line(const std::string& line);

}  // namespace host::machine
