// The operating system as the layers above see it: files, folders, the console and the process.
// This layer is the only one that calls the system or asks which system it is built for; each
// system gives these primitives in its own way (os/linux/, os/windows/).
//
// A primitive returns the system's error number (errno, or GetLastError()), 0 when it worked, and
// never throws: what a failure means for the run is decided above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// A path as the system's own calls take it: bytes on Linux, UTF-16 on Windows.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

using Error = unsigned long;

// --- errors --------------------------------------------------------------------------------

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

// --- path text -----------------------------------------------------------------------------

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

// --- files ---------------------------------------------------------------------------------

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

// Copies everything from `from` (at its start, `size` bytes expected) to `to`, up to the end of
// `from`, in the system's fastest way; `copied` is how much reached `to`, whether it worked or
// not. A read that brings nothing before `size` is reached is the end: whether that is right is
// for the caller to judge.
Error copy_bytes(const File& from, const File& to, std::uint64_t size, std::uint64_t& copied);

// Writes all of the bytes.
Error write_bytes(const File& to, const char* bytes, std::size_t size);

// Makes what was written to the file reach the disk.
Error flush(const File& file);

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

// The folder part of a native path, keeping the separator of a root; and the name after it.
NativePath folder_of(const NativePath& path);
NativePath name_of(const NativePath& path);

// The path of the file of that name (UTF-8) in the folder of `path`, in the form the system takes.
NativePath sibling(const NativePath& path, const std::string& name);

// Creates the folder, and those above it, when they are not there.
Error make_folders(const NativePath& folder);

// Tries once to make this the only run in the folder: `busy` is set when another run holds it.
// The lock lasts as long as `lock` is open, and ends with the process however it ends.
Error try_lock_folder(const NativePath& folder, File& lock, bool& busy);

// --- the process ---------------------------------------------------------------------------

// Puts the process into the state the run needs (on Windows: no "no disk in drive" dialog
// boxes). Called once, first thing.
void prepare_process();

// The absolute path of the folder holding the program's own file, links resolved, without a
// trailing separator unless it is a root. On failure `folder` names what was asked, for a report.
Error get_program_folder(std::string& folder);

// The process runs with administrator rights.
bool is_elevated();

// An environment variable that is set and not empty.
std::optional<std::string> environment_variable(const char* name);

// The folder where programs keep a user's own data (Windows: %LOCALAPPDATA%; Linux:
// $XDG_DATA_HOME, else ~/.local/share); nothing when the system names none.
std::optional<std::string> user_data_folder();

// A number that no other process running now has.
unsigned long process_id();

// A thread that waits in a call on the system can be woken, on Windows, by cancelling its
// synchronous I/O: this is the calling thread's handle for that (0 where there is none), which
// release_thread gives back.
std::intptr_t this_thread_for_cancelling();
void cancel_waiting_io(std::intptr_t thread);
void release_thread(std::intptr_t thread);

// --- the console ---------------------------------------------------------------------------

enum class Stream { Output, Error };

// Writes UTF-8 text, with "\n" line breaks, as the stream takes it: a console gets characters, a
// pipe or a file UTF-8 bytes (with Windows line breaks on Windows).
Error write_text(Stream stream, const std::string& text);

// Appends what the next read of standard input brings; `ended` is set at the end of input.
Error read_input(std::string& pending, bool& ended);

// A typed line that is no valid UTF-8, read as the text the system most likely meant (Windows:
// the console's code page, or the system's without a console).
std::string decode_typed_line(const std::string& line);

}  // namespace os
