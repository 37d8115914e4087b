// Files and folders: open files, their reading and writing, renames, links, listings and locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "formats/fingerprint.hpp"
#include "os/errors.hpp"
#include "os/paths.hpp"

namespace os {

// An open file that closes itself. The handle is a descriptor on Linux and a HANDLE on Windows;
// -1 (INVALID_HANDLE_VALUE on Windows) stands for none on both.
class File {
  public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.release()), flushing_(std::move(other.flushing_)) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ != -1; }
    std::intptr_t get() const { return handle_; }

    // Closes the file now. Its error matters for a file just written: the last of its data may
    // have been lost.
    Error close();

    // Runs the flush on a thread of its own, where the system has no call that only starts one
    // (Windows): nothing may be written to the file while it runs. The file waits for it before
    // it closes.
    void flush_alongside(std::function<Error()> flush);

    // Waits for the flush that runs alongside, and gives its error; nothing where none was
    // started, or its error was given already.
    std::optional<Error> finish_flush();

  private:
    std::intptr_t release();

    std::intptr_t handle_ = -1;
    std::future<Error> flushing_;
};

Error close_handle(std::intptr_t handle);

struct FileInfo {
    // With `index_high` and `index`: the same three mean the same file.
    std::uint64_t volume = 0;
    std::uint64_t index_high = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // the names the file has: more than one where it was linked
    bool is_folder = false;
    bool is_regular = false;  // a plain file: no folder, device or pipe
    bool read_only = false;   // marked read-only, as Windows marks a file; never set on Linux
};

// True when something of any kind is there; false when nothing is, and when the system cannot
// look. Waits as long as the system takes.
bool exists(const NativePath& path);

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

// Creates a new, empty file for writing, held so that no other run may take it away
// (remove_if_unheld) while it is open. `taken`: the name is someone else's, or was taken away in
// the moment of its making; another name will do.
Error create_held(const NativePath& path, File& file, bool& taken);

// Removes the file unless a run holds it (create_held); `held` says that one does.
Error remove_if_unheld(const NativePath& path, bool& held);

// Gives the new file what the file it replaces keeps: on Linux its permissions and owner (the
// owner only for a privileged process), on Windows the attributes a program may set. Nothing
// when `old_file` does not exist.
Error keep_attributes(const NativePath& old_file, const File& new_file);

// Copies everything from `from` (at its start, `size` bytes expected) to the new file `to`
// (create_held), up to the end of `from`, in the system's fastest way, and starts it on its way to
// the disk (on Windows, a large one by a flush alongside); `copied` is how much reached `to`,
// whether it worked or not. `written` takes every byte that reached `to`, in order, as `to` holds
// it. A read that brings nothing before `size` is reached is the end: whether that is right is for
// the caller to judge. `reading` says that an error came from reading `from`, where the system
// tells the two ends apart.
Error copy_bytes(const File& from, File& to, std::uint64_t size, std::uint64_t& copied,
                 formats::Fingerprinting& written, bool& reading);

// Writes all of the bytes.
Error write_bytes(const File& to, const char* bytes, std::size_t size);

// Starts what was written to the file on its way to the disk, without waiting: a flush later
// finds less left to do. Where the system has no such call, nothing.
void start_flush(const File& file);

// Makes what was written to the file reach the disk: where a flush runs alongside, by waiting for
// it.
Error flush(File& file);

// Puts `from` in the place of `to` in one step: `to` is the old file or the new, never neither.
// Refuses when something is at `to` and `replace_existing` is false.
Error rename_file(const NativePath& from, const NativePath& to, bool replace_existing);

// Closes the held file (create_held), for its error: the last of its data may have been lost.
// Where the system can, the hold stays, in `file`, until `file` lets go of it (Linux: a second
// descriptor holds the lock); on Windows, which renames no file that is open without sharing,
// nothing stays.
Error close_keeping_hold(File& file);

// Makes the last rename onto `path` reach the disk: on Linux, by flushing its folder; on Windows,
// where no call flushes a folder, by flushing the renamed file, which commits the file system's
// log with the rename in it.
Error make_rename_durable(const NativePath& path);

// Makes the last renames onto each of the paths reach the disk, as make_rename_durable does, with
// one flush where one serves several (Linux: a folder once, however many renames it holds).
// `failed`: the index of the path whose flush failed.
Error make_renames_durable(const std::vector<NativePath>& paths, std::size_t& failed);

Error remove_file(const NativePath& path);

// Gives the file at `existing` the second name `link`, in one step; refuses when something is at
// `link`, and where the two lie on different volumes or the file system has no such names (FAT,
// exFAT). Both names are one file: a write into it shows at both, a rename over either name
// replaces that name only.
Error make_link(const NativePath& existing, const NativePath& link);

// The names in a folder (UTF-8), in no particular order, without "." and "..".
Error list_folder(const NativePath& folder, std::vector<std::string>& names);

// Creates the folder, and those above it, when they are not there.
Error make_folders(const NativePath& folder);

// Tries once to make this the only run in the folder: `busy` is set when another run holds it.
// The lock lasts as long as `lock` is open, and ends with the process however it ends.
Error try_lock_folder(const NativePath& folder, File& lock, bool& busy);

}  // namespace os
