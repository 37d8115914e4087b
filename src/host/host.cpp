// The parts of the host that are the same on every machine: the probes, the crash-safe copy, the
// byte comparison and the fingerprint, the run lock, the reading of typed lines and the failure
// report, over the primitives of machine.hpp.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/line_input.hpp"
#include "host/machine.hpp"
#include "host/utf16.hpp"
#include "host/xxh64.hpp"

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
const char* const ENDED_EARLY_REASON = "檔案比它的大小短，讀到一半就沒有了";
const char* const GREW_REASON = "檔案在複製的時候變大了";
const char* const STILL_LOCKED_REASON = "另一個執行中的 ouo-patch 或 ouo-restore 一直沒有結束";

// Said while a run waits for another in the same folder.
const char* const WAITING_NOTICE =
    "這個資料夾裡有另一個 ouo-patch 或 ouo-restore 正在執行，等它結束…";

// Chunk for comparing and reading files: large enough for few calls, small enough to keep the
// run's memory flat for files of any size.
const std::size_t READ_CHUNK = 1 << 20;

// The waits between tries of a step that something holds for a moment: growing, about 2 s in all.
const int RETRY_WAITS_MS[] = {10, 20, 40, 80, 160, 320, 640, 730};

// How often a run that waits for another tries the lock again.
const std::chrono::milliseconds LOCK_POLL{100};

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

// --- probes ------------------------------------------------------------------------------------

// The drives of this run that did not answer a look in time: a share whose host is gone is waited
// for once, however many places of the search lie on it. A single look, as at a typed path, asks
// again: a disk that was spinning up may answer now.
std::set<std::string> silent_drives;

// The look at each place, for a stage of probes: none for a place on a silent drive, and one look
// for all the places that the machine knows to be one.
struct StageLooks {
    std::vector<Look> looks;
    std::vector<std::string> drives;             // the drive each look waits for
    std::vector<std::optional<size_t>> look_of;  // for each place
};

StageLooks looks_for(const std::vector<Place>& places) {
    StageLooks stage;
    std::map<std::string, size_t> look_at;
    for (const Place& place : places) {
        machine::ExistenceLook look = machine::existence_look(place);
        const bool silent = places.size() > 1 && silent_drives.count(look.drive) != 0;
        if (!look.ask || silent) {
            stage.look_of.push_back(std::nullopt);
            continue;
        }
        if (!look.place.empty()) {
            const auto [at, added] = look_at.emplace(look.place, stage.looks.size());
            if (!added) {
                stage.look_of.push_back(at->second);
                continue;
            }
        }
        stage.look_of.push_back(stage.looks.size());
        stage.looks.push_back(std::move(look.ask));
        stage.drives.push_back(look.drive);
    }
    return stage;
}

void note_silent(const std::string& drive) {
    if (!drive.empty()) {
        silent_drives.insert(drive);
    }
}

// --- reading -----------------------------------------------------------------------------------

File open_to_read(const std::string& path, const NativePath& native, FileInfo& info) {
    File file;
    check(path, Step::Read, machine::open_for_reading(native, file));
    check(path, Step::Read, machine::get_info(file, info));
    return file;
}

File open_to_read(const Place& place, FileInfo& info) {
    return open_to_read(place.path, machine::native_path(place), info);
}

// A file being read to its end, which must come exactly at its size.
struct Reading {
    const std::string& path;
    const File& file;
    std::uint64_t size;
    std::uint64_t done = 0;
};

// Fills the buffer from the file, short only at its end, which must be its size.
std::size_t read_fully(Reading& reading, std::vector<char>& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        std::size_t got = 0;
        check(
            reading.path, Step::Read,
            machine::read_some(reading.file, buffer.data() + filled, buffer.size() - filled, got));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    reading.done += filled;
    if (filled < buffer.size() && reading.done < reading.size) {
        throw failure(reading.path, ENDED_EARLY_REASON);
    }
    if (reading.done > reading.size) {
        throw failure(reading.path, GREW_REASON);
    }
    return filled;
}

// Feeds every byte of the file to `take`, in chunks.
void read_whole(Reading& reading, const std::function<void(const char*, std::size_t)>& take) {
    std::vector<char> chunk(READ_CHUNK);
    while (std::size_t got = read_fully(reading, chunk)) {
        take(chunk.data(), got);
    }
}

bool same_rest(Reading& a, Reading& b) {
    std::vector<char> chunk_a(READ_CHUNK);
    std::vector<char> chunk_b(READ_CHUNK);
    while (true) {
        const std::size_t got_a = read_fully(a, chunk_a);
        const std::size_t got_b = read_fully(b, chunk_b);
        if (got_a != got_b || std::memcmp(chunk_a.data(), chunk_b.data(), got_a) != 0) {
            return false;
        }
        if (got_a == 0) {
            return true;
        }
    }
}

// --- writing -----------------------------------------------------------------------------------

bool same_file(const FileInfo& a, const FileInfo& b) {
    return a.volume == b.volume && a.index_high == b.index_high && a.index == b.index;
}

// Finds the file that a write to `target` replaces, and refuses what an overwriting copy would
// refuse, before anything is written. `source`: the file the new contents come from, if any.
machine::Target examine_target(const std::string& target, const NativePath& native,
                               const FileInfo* source) {
    machine::Target found;
    check(target, Step::FindTarget, machine::find_target(native, found));
    if (!found.exists) {
        return found;
    }
    if (found.info.is_folder) {
        throw failure(target, FOLDER_REASON);
    }
    if (source != nullptr && same_file(found.info, *source)) {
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

// Writes the new contents into the new file with `fill`, and puts it in the target's place.
// Returns the step that failed and its error; the new file may still be there then.
using Fill = std::function<Error(const File& out)>;

std::pair<Step, Error> write_and_replace(const Fill& fill, File out, const NativePath& partial,
                                         const NativePath& target) {
    Error error = machine::keep_attributes(target, out);
    if (error == 0) {
        error = fill(out);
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
    return {Step::Durable, machine::make_replace_durable(target)};
}

// The crash-safe write of new contents over `target`: a new file beside it, filled by `fill`
// (which returns the machine's error, or throws a report of its own), flushed, then renamed into
// its place, and the rename flushed.
void put_in_place(const Place& target, const FileInfo* source, const Fill& fill) {
    const machine::Target found = examine_target(target.path, machine::native_path(target), source);
    const NativePath partial = machine::partial_path_for(found.real_path);
    // What a killed run left behind; usually nothing is there.
    const Error cleared = machine::remove_file(partial);
    File out;
    bool exists = false;
    if (const Error error = machine::create_new(partial, out, exists)) {
        // A leftover that could not be cleared stands in the way: it is what the report names.
        if (exists) {
            throw failure(machine::path_text_of(partial), Step::Create,
                          cleared != 0 ? cleared : error);
        }
        throw failure(target.path, Step::Create, error);
    }
    std::pair<Step, Error> outcome;
    try {
        outcome = write_and_replace(fill, std::move(out), partial, found.real_path);
    } catch (...) {
        machine::remove_file(partial);
        throw;
    }
    if (outcome.second != 0) {
        // Nothing is left beside the target. (After a failure to make the replace durable, the
        // rename has already taken the new file away, and there is nothing to remove.)
        machine::remove_file(partial);
        throw failure(target.path, outcome.first, outcome.second);
    }
}

}  // namespace

// --- probes ------------------------------------------------------------------------------------

bool path_exists(const Place& place) {
    const machine::ExistenceLook look = machine::existence_look(place);
    return look.ask && look.ask();
}

std::vector<bool> probe_paths(const std::vector<Place>& places) {
    StageLooks stage = looks_for(places);
    const std::vector<std::optional<bool>> answers = answer_looks(stage.looks, PROBE_BOUND);
    for (size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i]) {
            note_silent(stage.drives[i]);
        }
    }
    std::vector<bool> found;
    for (const std::optional<size_t>& look : stage.look_of) {
        found.push_back(look && answers[*look].value_or(false));
    }
    return found;
}

bool probe_path(const Place& place) {
    return probe_paths({place}).front();
}

std::vector<std::optional<size_t>> probe_first(const std::vector<std::vector<Place>>& lists) {
    std::vector<std::vector<machine::ExistenceLook>> looks;
    std::map<std::string, size_t> lists_at;  // how many lists look at each place
    for (const std::vector<Place>& places : lists) {
        looks.emplace_back();
        std::set<std::string> in_list;
        for (const Place& place : places) {
            const machine::ExistenceLook& look =
                looks.back().emplace_back(machine::existence_look(place));
            if (!look.place.empty() && in_list.insert(look.place).second) {
                ++lists_at[look.place];
            }
        }
    }
    // A place that several lists reach (the drive that the Wine prefixes of Proton all link to
    // the same folder) is looked at once for all of them, before the lists.
    std::vector<Place> shared_places;
    std::vector<std::string> shared_keys;
    for (size_t list = 0; list < lists.size(); ++list) {
        for (size_t i = 0; i < lists[list].size(); ++i) {
            const std::string& key = looks[list][i].place;
            if (!key.empty() && lists_at[key] > 1) {
                lists_at[key] = 0;  // asked once
                shared_places.push_back(lists[list][i]);
                shared_keys.push_back(key);
            }
        }
    }
    std::map<std::string, bool> shared_answers;
    const std::vector<bool> shared = probe_paths(shared_places);
    for (size_t i = 0; i < shared.size(); ++i) {
        shared_answers[shared_keys[i]] = shared[i];
    }

    std::vector<std::vector<Look>> asks;
    for (std::vector<machine::ExistenceLook>& list : looks) {
        asks.emplace_back();
        for (machine::ExistenceLook& look : list) {
            const auto answer = shared_answers.find(look.place);
            if (answer != shared_answers.end()) {
                asks.back().push_back(answer->second ? Look([] { return true; }) : Look());
            } else {
                asks.back().push_back(silent_drives.count(look.drive) != 0 ? Look()
                                                                           : std::move(look.ask));
            }
        }
    }
    const auto answers = answer_in_order(std::move(asks), PROBE_BOUND);
    std::vector<std::optional<size_t>> first(lists.size());
    for (size_t list = 0; list < answers.size(); ++list) {
        for (size_t i = 0; i < answers[list].size() && !first[list]; ++i) {
            if (!answers[list][i]) {
                note_silent(looks[list][i].drive);  // before the first true, every look was asked
            } else if (*answers[list][i]) {
                first[list] = i;
            }
        }
    }
    return first;
}

// --- reading -----------------------------------------------------------------------------------

bool operator==(const Fingerprint& a, const Fingerprint& b) {
    return a.size == b.size && a.head == b.head && a.hash == b.hash;
}

bool files_hold_same_bytes(const Place& a, const Place& b) {
    FileInfo info_a;
    FileInfo info_b;
    const File file_a = open_to_read(a, info_a);
    const File file_b = open_to_read(b, info_b);
    if (same_file(info_a, info_b)) {
        throw failure(b.path, SAME_FILE_REASON);
    }
    if (!info_a.is_regular || !info_b.is_regular || info_a.size != info_b.size) {
        return false;
    }
    Reading reading_a{a.path, file_a, info_a.size};
    Reading reading_b{b.path, file_b, info_b.size};
    return same_rest(reading_a, reading_b);
}

Fingerprint head_of(const Place& file) {
    FileInfo info;
    const File in = open_to_read(file, info);
    Reading reading{file.path, in, info.size};
    std::vector<char> head(std::min<std::uint64_t>(FINGERPRINT_HEAD, info.size));
    read_fully(reading, head);
    Xxh64 hash;
    hash.add(head.data(), head.size());
    return {info.size, hash.digest(), 0};
}

Fingerprint fingerprint_of(const Place& file) {
    FileInfo info;
    const File in = open_to_read(file, info);
    Reading reading{file.path, in, info.size};
    Xxh64 head;
    Xxh64 whole;
    read_whole(reading, [&](const char* bytes, std::size_t size) {
        const std::uint64_t before = reading.done - size;  // where these bytes begin
        if (before < FINGERPRINT_HEAD) {
            head.add(bytes, std::min<std::uint64_t>(size, FINGERPRINT_HEAD - before));
        }
        whole.add(bytes, size);
    });
    return {info.size, head.digest(), whole.digest()};
}

std::optional<std::string> read_small_file(const Place& file, std::size_t limit) {
    const NativePath native = machine::native_path(file);
    machine::Target found;
    check(file.path, Step::Read, machine::find_target(native, found));
    if (!found.exists || !found.info.is_regular || found.info.size > limit) {
        return std::nullopt;
    }
    FileInfo info;
    const File in = open_to_read(file.path, native, info);
    if (!info.is_regular || info.size > limit) {
        return std::nullopt;  // it changed between the two looks
    }
    Reading reading{file.path, in, info.size};
    std::string bytes;
    read_whole(reading,
               [&bytes](const char* chunk, std::size_t size) { bytes.append(chunk, size); });
    return bytes;
}

// --- writing -----------------------------------------------------------------------------------

void copy_file_contents(const Place& source, const Place& target) {
    FileInfo source_info;
    const File in = open_to_read(source, source_info);
    if (source_info.is_folder) {
        throw failure(source.path, FOLDER_REASON);
    }
    put_in_place(target, &source_info, [&](const File& out) {
        std::uint64_t copied = 0;
        const Error error = machine::copy_bytes(in, out, source_info.size, copied);
        if (error == 0 && copied != source_info.size) {
            throw failure(source.path,
                          copied < source_info.size ? ENDED_EARLY_REASON : GREW_REASON);
        }
        return error;
    });
}

void write_file_contents(const std::string& bytes, const Place& target) {
    put_in_place(target, nullptr, [&bytes](const File& out) {
        return machine::write_bytes(out, bytes.data(), bytes.size());
    });
}

// --- the run -----------------------------------------------------------------------------------

void take_run_lock(const std::string& program_folder, std::chrono::milliseconds longest) {
    static File lock;  // held until the process ends
    const auto give_up_at = std::chrono::steady_clock::now() + longest;
    bool said = false;
    while (true) {
        bool busy = false;
        const Error error = machine::try_lock_folder(program_folder, lock, busy);
        if (!busy) {
            check(program_folder, Step::Create, error);
            return;
        }
        if (std::chrono::steady_clock::now() >= give_up_at) {
            throw failure(program_folder, STILL_LOCKED_REASON);
        }
        if (!said) {
            write_line(WAITING_NOTICE);
            said = true;
        }
        std::this_thread::sleep_for(LOCK_POLL);
    }
}

void end_process() {
    cancel_abandoned_looks();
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
