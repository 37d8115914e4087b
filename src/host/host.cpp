// The parts of the host that are the same on every machine: the crash-safe copy, the byte
// comparison, the reading of typed lines and the failure report, over the primitives of
// machine.hpp.
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/line_input.hpp"
#include "host/machine.hpp"
#include "host/utf16.hpp"

namespace host {

namespace machine {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (is_open()) {
            close_handle(handle_);
        }
        handle_ = other.release();
    }
    return *this;
}

File::~File() {
    // A close error is lost here. It matters only for a file that was written, and the copy
    // closes that one with close(), whose error it checks.
    if (is_open()) {
        close_handle(handle_);
    }
}

Error File::close() {
    return is_open() ? close_handle(release()) : 0;
}

std::intptr_t File::release() {
    const std::intptr_t handle = handle_;
    handle_ = -1;
    return handle;
}

std::runtime_error failure(const std::string& path, Error error) {
    return std::runtime_error(path + ": " + describe(error));
}

}  // namespace machine

using machine::Error;
using machine::File;
using machine::FileInfo;
using machine::NativePath;
using machine::Step;

namespace {

// Reasons that the program itself finds, in the words of the report.
const char* const FOLDER_REASON = "這是資料夾，不是檔案";
const char* const SAME_FILE_REASON = "來源與目標是同一個檔案";
const char* const INPUT_ENDED_REASON = "輸入已結束";

// Chunk for comparing files; small enough to keep the run's memory flat for files of any size.
const std::size_t COMPARE_CHUNK = 64 * 1024;

// The waits between tries of a step that something holds for a moment: growing, about 2 s in all.
const int RETRY_WAITS_MS[] = {10, 20, 40, 80, 160, 320, 640, 730};

// A UTF-8 byte-order mark, as Notepad puts at the start of a saved text.
const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::runtime_error failure(const std::string& path, const std::string& reason) {
    return std::runtime_error(path + ": " + reason);
}

// The report with a line of advice after it, when the machine has one for this failure.
std::runtime_error failure(const std::string& path, Step step, Error error) {
    const std::string advice = machine::advice_for(error, step, machine::is_elevated());
    const std::string report = machine::failure(path, error).what();
    return std::runtime_error(advice.empty() ? report : report + "\n" + advice);
}

void check(const std::string& path, Step step, Error error) {
    if (error != 0) {
        throw failure(path, step, error);
    }
}

// Tries the step again while the machine says that its failure may pass by itself.
Error retry_while_held(const std::function<Error()>& step) {
    Error error = step();
    for (int wait_ms : RETRY_WAITS_MS) {
        if (!machine::is_transient(error)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        error = step();
    }
    return error;
}

File open_to_read(const std::string& path, FileInfo& info) {
    File file;
    check(path, Step::Read, machine::open_for_reading(machine::native_path(path), file));
    check(path, Step::Read, machine::get_info(file, info));
    return file;
}

// Fills the buffer, short only at the end of the file.
std::size_t read_fully(const std::string& path, const File& file, std::vector<char>& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        std::size_t got = 0;
        check(path, Step::Read,
              machine::read_some(file, buffer.data() + filled, buffer.size() - filled, got));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

bool same_rest(const std::string& a, const File& file_a, const std::string& b, const File& file_b) {
    std::vector<char> chunk_a(COMPARE_CHUNK);
    std::vector<char> chunk_b(COMPARE_CHUNK);
    while (true) {
        const std::size_t got_a = read_fully(a, file_a, chunk_a);
        const std::size_t got_b = read_fully(b, file_b, chunk_b);
        if (got_a != got_b || std::memcmp(chunk_a.data(), chunk_b.data(), got_a) != 0) {
            return false;
        }
        if (got_a == 0) {
            return true;
        }
    }
}

// Finds the file that a copy onto `target` replaces, and refuses what an overwriting copy would
// refuse, before anything is written.
machine::Target examine_target(const std::string& target, const FileInfo& source) {
    machine::Target found;
    check(target, Step::FindTarget, machine::find_target(machine::native_path(target), found));
    if (!found.exists) {
        return found;
    }
    if (found.info.is_folder) {
        throw failure(target, FOLDER_REASON);
    }
    if (found.info.volume == source.volume && found.info.index == source.index) {
        throw failure(target, SAME_FILE_REASON);
    }
    // Windows refuses to replace a read-only file; Wine, run by root, would not.
    if (found.info.read_only) {
        throw failure(target, Step::ReadOnly, machine::ACCESS_DENIED);
    }
    check(target, Step::OpenTarget, retry_while_held([&] {
              File probe;
              return machine::open_for_replacing(found.real_path, probe);
          }));
    return found;
}

// Writes the source's bytes into the new file and puts it in the target's place. Returns the
// step that failed and its error; the new file may still be there then.
std::pair<Step, Error> write_and_replace(const File& in, std::uint64_t size, File out,
                                         const NativePath& partial, const NativePath& target) {
    Error error = machine::keep_attributes(target, out);
    if (error == 0) {
        error = machine::copy_bytes(in, out, size);
    }
    if (error == 0) {
        error = machine::flush(out);
    }
    const Error closed = out.close();
    if (error == 0) {
        error = closed;
    }
    if (error != 0) {
        return {Step::Write, error};
    }
    error = retry_while_held([&] { return machine::replace(partial, target); });
    if (error != 0) {
        return {Step::Replace, error};
    }
    return {Step::Replace, machine::flush_folder_of(target)};
}

}  // namespace

bool path_exists(const std::string& path) {
    const std::function<bool()> look = machine::existence_look(path);
    return look && look();
}

std::vector<bool> probe_paths(const std::vector<std::string>& paths, bool stop_at_first) {
    std::vector<std::function<bool()>> looks;
    for (const std::string& path : paths) {
        looks.push_back(machine::existence_look(path));
    }
    return answer_looks(std::move(looks), PROBE_BOUND, stop_at_first);
}

bool probe_path(const std::string& path) {
    return probe_paths({path}).front();
}

bool files_hold_same_bytes(const std::string& a, const std::string& b) {
    FileInfo info_a;
    FileInfo info_b;
    const File file_a = open_to_read(a, info_a);
    const File file_b = open_to_read(b, info_b);
    if (!info_a.is_regular || !info_b.is_regular || info_a.size != info_b.size) {
        return false;
    }
    return same_rest(a, file_a, b, file_b);
}

void copy_file_contents(const std::string& source, const std::string& target) {
    FileInfo source_info;
    const File in = open_to_read(source, source_info);
    if (source_info.is_folder) {
        throw failure(source, FOLDER_REASON);
    }
    const machine::Target found = examine_target(target, source_info);

    const NativePath partial = machine::partial_path_for(found.real_path);
    machine::remove_file(partial);  // what a killed run left behind; usually nothing is there
    File out;
    check(target, Step::Create, machine::create_new(partial, out));
    const auto [step, error] =
        write_and_replace(in, source_info.size, std::move(out), partial, found.real_path);
    if (error != 0) {
        // Nothing is left beside the target. (After a failed folder flush the rename has already
        // taken the new file away, and there is nothing to remove.)
        machine::remove_file(partial);
        throw failure(target, step, error);
    }
}

std::string read_line() {
    static std::string pending;
    static bool ended = false;
    static bool first = true;
    std::optional<std::string> line = read_next_line(pending, ended, machine::read_input);
    if (!line) {
        throw failure("stdin", INPUT_ENDED_REASON);
    }
    if (first && line->compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) {
        line->erase(0, BYTE_ORDER_MARK.size());
    }
    first = false;
    return is_valid_utf8(*line) ? *line : machine::decode_typed_line(*line);
}

}  // namespace host
