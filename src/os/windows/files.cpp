// The file primitives on Windows: only the wide Win32 functions, each file call made through
// win32_calls.hpp.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "os/files.hpp"
#include "os/windows/handles.hpp"
#include "os/windows/win32_calls.hpp"
#include "os/windows/win32_text.hpp"

namespace os {

namespace {

// Chunk for copying files; the run's memory stays flat for files of any size.
const DWORD COPY_CHUNK = 1 << 20;

// A copy of this size or more reads its next piece on a second thread while the last one is
// written and fingerprinted, and is flushed on a third once it is whole; a smaller one reads and
// writes in turn, and is flushed when the run commits it.
const std::uint64_t PIPELINE_FROM = 4 << 20;
const std::size_t PIPELINE_PIECE = 4 << 20;

Error last_error() {
    return GetLastError();
}

HANDLE handle_of(const File& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

Error opened(HANDLE handle, File& file) {
    if (handle == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    file = File(reinterpret_cast<std::intptr_t>(handle));
    return 0;
}

FileInfo info_of(const BY_HANDLE_FILE_INFORMATION& found) {
    FileInfo info;
    info.volume = found.dwVolumeSerialNumber;
    info.index = (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow;
    info.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    info.links = found.nNumberOfLinks;
    info.is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.is_regular = !info.is_folder;
    info.read_only = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return info;
}

// The 128-bit file ID where the file system has one: the 64-bit index is not unique on ReFS.
void take_file_id(HANDLE file, FileInfo& info) {
    FILE_ID_INFO id{};
    if (!win32::get_file_id(file, &id)) {
        return;  // an older file system: the 64-bit index is unique there
    }
    info.volume = id.VolumeSerialNumber;
    info.index_high = 0;
    info.index = 0;
    for (int i = 0; i < 8; ++i) {
        info.index |= std::uint64_t{id.FileId.Identifier[i]} << (8 * i);
        info.index_high |= std::uint64_t{id.FileId.Identifier[8 + i]} << (8 * i);
    }
}

}  // namespace

std::wstring final_path(HANDLE handle, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            win32::get_final_path(handle, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return fallback;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    return strip_final_path_prefix(path) ? path : fallback;
}

Error close_handle(std::intptr_t handle) {
    return win32::close_handle(reinterpret_cast<HANDLE>(handle)) ? 0 : last_error();
}

bool exists(const NativePath& path) {
    return win32::get_file_attributes(path) != INVALID_FILE_ATTRIBUTES;
}

Error open_for_reading(const NativePath& path, File& file) {
    return opened(win32::create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN),
                  file);
}

Error get_info(const File& file, FileInfo& info) {
    BY_HANDLE_FILE_INFORMATION found{};
    if (!win32::get_file_information(handle_of(file), &found)) {
        return last_error();
    }
    info = info_of(found);
    take_file_id(handle_of(file), info);
    return 0;
}

Error read_some(const File& file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const DWORD asked = size < COPY_CHUNK ? static_cast<DWORD>(size) : COPY_CHUNK;
    if (!win32::read_file(handle_of(file), buffer, asked, &n)) {
        return last_error();
    }
    got = n;
    return 0;
}

Error find_target(const NativePath& path, Target& target) {
    target.real_path = path;
    File file;
    const Error error =
        opened(win32::create_file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS),
               file);
    if (error != 0) {
        target.exists = false;
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    target.exists = true;
    target.real_path = long_form(final_path(handle_of(file), path));
    return get_info(file, target.info);
}

Error open_for_replacing(const NativePath& real_path, File& file) {
    return opened(win32::create_file(real_path, GENERIC_WRITE | DELETE, 0, OPEN_EXISTING, 0), file);
}

Error create_held(const NativePath& path, File& file, bool& taken) {
    // Opened sharing nothing: no other run can remove it, or open it, while it is written.
    const Error error =
        opened(win32::create_file(path, GENERIC_WRITE, 0, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN),
               file);
    taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return error;
}

Error remove_if_unheld(const NativePath& path, bool& held) {
    held = false;
    if (win32::delete_file(path)) {
        return 0;
    }
    const Error error = last_error();
    held = error == ERROR_SHARING_VIOLATION;
    return error == ERROR_FILE_NOT_FOUND || held ? 0 : error;
}

Error keep_attributes(const NativePath& old_file, const File& new_file) {
    WIN32_FILE_ATTRIBUTE_DATA old{};
    if (!win32::get_file_attributes_ex(old_file, &old)) {
        const Error error = last_error();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes_to_keep(old.dwFileAttributes);
    if (basic.FileAttributes == 0) {
        return 0;
    }
    return win32::set_basic_information(handle_of(new_file), &basic) ? 0 : last_error();
}

Error write_all(HANDLE handle, const char* bytes, std::size_t size) {
    // A write that reports fewer bytes than it was given has written just those: the rest follows.
    while (size > 0) {
        const DWORD asked = size < COPY_CHUNK ? static_cast<DWORD>(size) : COPY_CHUNK;
        DWORD written = 0;
        if (!win32::write_file(handle, bytes, asked, &written)) {
            return last_error();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes += written;
        size -= written;
    }
    return 0;
}

Error write_bytes(const File& to, const char* bytes, std::size_t size) {
    return write_all(handle_of(to), bytes, size);
}

namespace {

// Fills the buffer from the file, short only at its end; `got` is 0 there.
Error read_piece(const File& from, std::vector<char>& piece, std::size_t& got) {
    got = 0;
    while (got < piece.size()) {
        std::size_t more = 0;
        if (const Error error = read_some(from, piece.data() + got, piece.size() - got, more)) {
            return error;
        }
        if (more == 0) {
            break;
        }
        got += more;
    }
    return 0;
}

// Reads a file's pieces in order on a thread of its own, at most two ahead of the one being
// written: one thread for the whole copy, as starting a thread costs more under Wine than reading
// a piece from the cache.
class PieceReader {
  public:
    PieceReader(const File& from, std::size_t piece_size)
        : from_(from), buffers_{std::vector<char>(piece_size), std::vector<char>(piece_size)} {
        thread_ = std::thread([this] { read_all(); });
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    ~PieceReader() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Waits for the next piece: its bytes, empty at the end of the file, or the read's error.
    // The piece before it goes back to the reader.
    Error next(const char*& bytes, std::size_t& got) {
        std::unique_lock<std::mutex> held(lock_);
        if (in_use_ >= 0) {
            free_.push_back(in_use_);
            in_use_ = -1;
            changed_.notify_all();
        }
        changed_.wait(held, [this] { return !read_.empty(); });
        const Piece piece = read_.front();
        read_.pop_front();
        in_use_ = piece.buffer;
        bytes = buffers_[piece.buffer].data();
        got = piece.got;
        return piece.error;
    }

  private:
    struct Piece {
        int buffer;
        std::size_t got;
        Error error;
    };

    void read_all() {
        for (;;) {
            std::unique_lock<std::mutex> held(lock_);
            changed_.wait(held, [this] { return stopped_ || !free_.empty(); });
            if (stopped_) {
                return;
            }
            const int buffer = free_.front();
            free_.pop_front();
            held.unlock();
            std::size_t got = 0;
            const Error error = read_piece(from_, buffers_[buffer], got);
            held.lock();
            read_.push_back({buffer, got, error});
            changed_.notify_all();
            if (error != 0 || got == 0) {
                return;
            }
        }
    }

    const File& from_;
    std::vector<char> buffers_[2];
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<int> free_{0, 1};  // guarded by lock_, as the rest below
    std::deque<Piece> read_;
    int in_use_ = -1;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace

Error copy_bytes(const File& from, File& to, std::uint64_t size, std::uint64_t& copied,
                 formats::Fingerprinting& written, bool& reading) {
    // The bytes pass through the program, which fingerprints each piece as it writes it. A large
    // copy reads its next piece on a second thread while the last one is written, and is flushed
    // alongside once it is whole.
    copied = 0;
    reading = true;
    if (size < PIPELINE_FROM) {
        std::vector<char> piece(COPY_CHUNK);
        for (;;) {
            std::size_t got = 0;
            if (const Error error = read_piece(from, piece, got)) {
                return error;
            }
            if (got == 0) {
                return 0;
            }
            reading = false;
            if (const Error error = write_bytes(to, piece.data(), got)) {
                return error;
            }
            reading = true;
            written.add(piece.data(), got);
            copied += got;
        }
    }
    PieceReader pieces(from, PIPELINE_PIECE);
    for (;;) {
        const char* bytes = nullptr;
        std::size_t got = 0;
        reading = true;
        if (const Error error = pieces.next(bytes, got)) {
            return error;
        }
        if (got == 0) {
            // No Windows call only starts a flush: a thread of its own takes the file to the disk
            // while the run writes its next one.
            const HANDLE handle = handle_of(to);
            to.flush_alongside([handle] { return win32::flush_file(handle) ? 0 : last_error(); });
            return 0;
        }
        reading = false;
        if (const Error error = write_bytes(to, bytes, got)) {
            return error;
        }
        written.add(bytes, got);
        copied += got;
    }
}

void start_flush(const File&) {}

Error flush(File& file) {
    if (const std::optional<Error> started = file.finish_flush()) {
        return *started;
    }
    return win32::flush_file(handle_of(file)) ? 0 : last_error();
}

Error rename_file(const NativePath& from, const NativePath& to, bool replace_existing) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace_existing ? MOVEFILE_REPLACE_EXISTING : 0);
    return win32::move_file(from, to, flags) ? 0 : last_error();
}

Error close_keeping_hold(File& file) {
    return file.close();
}

Error make_rename_durable(const NativePath& path) {
    // MOVEFILE_WRITE_THROUGH promises to return only once a move is on the disk, but in writing
    // only for one done as a copy and a delete. No Win32 call flushes a folder; flushing a file
    // that was just renamed makes NTFS commit its log, which holds the rename.
    File renamed;
    if (const Error error =
            opened(win32::create_file(path, GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, 0),
                   renamed)) {
        return error;
    }
    const Error error = flush(renamed);
    const Error closed = renamed.close();
    return error != 0 ? error : closed;
}

Error make_renames_durable(const std::vector<NativePath>& paths, std::size_t& failed) {
    // Each renamed file is flushed: no call makes NTFS commit its log for a whole folder.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const Error error = make_rename_durable(paths[i])) {
            failed = i;
            return error;
        }
    }
    return 0;
}

Error remove_file(const NativePath& path) {
    return win32::delete_file(path) ? 0 : last_error();
}

Error make_link(const NativePath& existing, const NativePath& link) {
    return win32::create_hard_link(link, existing) ? 0 : last_error();
}

Error list_folder(const NativePath& folder, std::vector<std::string>& names) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = win32::find_first_file(folder + L"\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(narrow(name));
        }
    } while (win32::find_next_file(search, &found));
    const Error error = last_error();
    win32::find_close(search);
    return error == ERROR_NO_MORE_FILES ? 0 : error;
}

Error make_folders(const NativePath& folder) {
    const DWORD attributes = win32::get_file_attributes(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
    }
    const NativePath above = folder_part(folder);
    if (above != folder && above != L"." && above.size() > 3) {
        if (const Error error = make_folders(above)) {
            return error;
        }
    }
    return win32::create_directory(folder) || GetLastError() == ERROR_ALREADY_EXISTS ? 0
                                                                                     : last_error();
}

}  // namespace os
