#include "files/safe_write.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include "files/failure.hpp"
#include "files/new_files.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"

namespace files {

namespace {

// The waits between tries of a step that something holds for a moment: growing, about 2 s in all.
const int RETRY_WAITS_MS[] = {10, 20, 40, 80, 160, 320, 640, 730};

// The most files kept aside under numbered names.
const int MOST_KEPT = 9999;

// Tries the step again while the system says that its failure may pass by itself.
os::Error retry_while_held(const std::function<os::Error()>& step) {
    os::Error error = step();
    for (int wait_ms : RETRY_WAITS_MS) {
        if (!os::is_transient(error)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        error = step();
    }
    return error;
}

// Finds the file that a write to `target` replaces, and refuses what an overwriting copy would
// refuse, before anything is written. `source`: the file the new contents come from, if any, which
// may be the target itself only where the write `separates` it. `overwriting`: the file there will
// be written over, not kept aside. (What is kept aside is only renamed: it may be read-only or
// held for reading.)
os::Target examine_target(const Place& target, const os::FileInfo* source, bool overwriting,
                          bool separates) {
    os::Target found;
    throw_if_failed(shown_path(target), Step::FindTarget,
                    os::find_target(native_path(target), found));
    if (!found.exists) {
        return found;
    }
    if (found.info.is_folder) {
        throw Failure(shown_path(target), Step::FindTarget, Reason::IsFolder);
    }
    if (source != nullptr && !separates && same_file(found.info, *source)) {
        throw Failure(shown_path(target), Step::FindTarget, Reason::SameFile);
    }
    if (!overwriting) {
        return found;
    }
    // Windows refuses to replace a read-only file; Wine, run by root, would not.
    if (found.info.read_only) {
        throw Failure(shown_path(target), Step::ReadOnly, os::ACCESS_DENIED);
    }
    throw_if_failed(shown_path(target), Step::OpenTarget, retry_while_held([&] {
                        os::File probe;
                        return os::open_for_replacing(found.real_path, probe);
                    }));
    return found;
}

// Opens the source of a copy, which must be a file.
os::File open_source(const Place& source, os::FileInfo& info) {
    os::File in = open_to_read(source, info);
    if (info.is_folder) {
        throw Failure(shown_path(source), Step::Read, Reason::IsFolder);
    }
    return in;
}

// Runs the step; a failure of a write that may fail is passed over, and false returned. A source
// that cannot be read whole is a file the run relies on, whatever the write: that fails it.
template <typename Work>
bool attempt(Need need, const Work& work) {
    try {
        work();
        return true;
    } catch (const Failure& failure) {
        if (need == Need::Must || failure.step() == Step::Read) {
            throw;
        }
        return false;
    }
}

// Makes the renames onto the paths reach the disk. Throws a Failure at `step` that names the
// first that could not.
void flush_renames(const std::vector<os::NativePath>& paths, const std::vector<std::string>& shown,
                   Step step) {
    std::size_t failed = 0;
    const os::Error error = os::make_renames_durable(paths, failed);
    if (error != 0) {
        throw Failure(shown[failed], step, error);
    }
}

// Keeps the file under the first of the names `name_for(1)`, `name_for(2)`, ... at which nothing
// is yet, in `folder`, in one step; nothing is copied and nothing removed. Returns where it now is.
Place keep_aside(const Place& file, const Place& folder,
                 const std::function<std::string(int)>& name_for) {
    const os::NativePath from = native_path(file);
    os::Error error = 0;
    for (int number = 1; number <= MOST_KEPT; ++number) {
        const Place kept = joined(folder, name_for(number));
        error = os::rename_file(from, native_path(kept), false);
        if (error == 0) {
            return kept;
        }
        if (os::kind_of(error) != os::ErrorKind::Exists) {
            break;
        }
    }
    throw Failure(shown_path(file), Step::KeepAside, error);
}

}  // namespace

// A new file of a write, beside its target, until it takes the target's place.
struct Writes::New {
    Place target;
    os::NativePath real_target;
    os::NativePath partial;
    os::File file;
    Need need = Need::Must;
    std::optional<KeepOld> keep;
    bool waiting = true;  // the new file is there, and has not taken the target's place

    New() = default;
    New(const New&) = delete;
    New& operator=(const New&) = delete;
    ~New() { drop(); }

    // Removes the new file, unless it has taken its place.
    void drop() {
        if (waiting) {
            file = os::File();  // Windows removes no file that is open without sharing
            os::remove_file(partial);
            waiting = false;
        }
    }

    // Makes the new file durable, and closes it for its error: the last of its data may have been
    // lost. (Where the system allows, it stays held.)
    os::Error settle() {
        const os::Error error = os::flush(file);
        return error != 0 ? error : os::close_keeping_hold(file);
    }
};

Writes::Writes() = default;
Writes::~Writes() = default;

std::unique_ptr<Writes::New> Writes::stage(const Place& target, const os::FileInfo* source,
                                           Need need, bool separates) {
    auto write = std::make_unique<New>();
    write->keep = std::move(keep_next_);
    keep_next_.reset();
    write->need = need;
    write->target = target;
    // A file made one of its own is held by this write already: nothing else can hold it then.
    const os::Target found = examine_target(target, source, !write->keep && !separates, separates);
    clear_leftovers(found.real_path);
    write->real_target = found.real_path;
    write->partial = make_new_file(target, found.real_path, write->file);
    throw_if_failed(shown_path(target), Step::Write,
                    os::keep_attributes(found.real_path, write->file));
    return write;
}

std::optional<formats::Fingerprint> Writes::add_copy(
    const Place& source, const Place& target, Need need, bool separates,
    const std::optional<formats::Fingerprint>& expected, bool last) {
    os::FileInfo info;
    const os::File in = open_source(source, info);
    std::optional<formats::Fingerprint> copied;
    attempt(need, [&] {
        std::unique_ptr<New> write = stage(target, &info, need, separates);
        std::uint64_t size = 0;
        formats::Fingerprinting written;
        bool reading = false;
        const os::Error error = os::copy_bytes(in, write->file, info.size, size, written, reading);
        if (error == 0 && size != info.size) {
            throw Failure(shown_path(source), Step::Read,
                          size < info.size ? Reason::EndedEarly : Reason::Grew);
        }
        throw_if_failed(shown_path(reading ? source : target), reading ? Step::Read : Step::Write,
                        error);
        copied = written.result();
        if (expected && *copied != *expected) {
            return;  // not what its name says: dropped
        }
        (last ? last_ : new_files_.emplace_back()) = std::move(write);
    });
    return copied;
}

std::optional<formats::Fingerprint> Writes::copy(const Place& source, const Place& target,
                                                 Need need) {
    return add_copy(source, target, need, false, std::nullopt, false);
}

bool Writes::copy_checked(const Place& source, const Place& target,
                          const formats::Fingerprint& expected, Need need, bool separate) {
    return add_copy(source, target, need, separate, expected, false) == expected;
}

formats::Fingerprint Writes::copy_last(const Place& source, const Place& target) {
    return *add_copy(source, target, Need::Must, false, std::nullopt, true);
}

bool Writes::copy_last_checked(const Place& source, const Place& target,
                               const formats::Fingerprint& expected) {
    return add_copy(source, target, Need::Must, false, expected, true) == expected;
}

bool Writes::write(const std::string& bytes, const Place& target, Need need) {
    return attempt(need, [&] {
        std::unique_ptr<New> write = stage(target, nullptr, need, false);
        throw_if_failed(shown_path(target), Step::Write,
                        os::write_bytes(write->file, bytes.data(), bytes.size()));
        os::start_flush(write->file);
        new_files_.push_back(std::move(write));
    });
}

void Writes::keep_old(const Place& folder, std::function<std::string(int)> name_for,
                      std::function<void(const Place& kept)> told) {
    keep_next_ = KeepOld{folder, std::move(name_for), std::move(told)};
}

void Writes::link_before_last(const Place& existing, const Place& name, const Place& otherwise,
                              const formats::Fingerprint& expected) {
    link_ = Link{existing, name, otherwise, expected};
}

void Writes::put_in_place(New& write, std::vector<os::NativePath>& renamed,
                          std::vector<std::string>& shown) {
    attempt(write.need, [&] {
        std::optional<Place> kept;
        if (write.keep && path_is_taken(write.target)) {
            kept = keep_aside(write.target, write.keep->folder, write.keep->name_for);
            renamed.push_back(native_path(*kept));
            shown.push_back(shown_path(*kept));
        }
        // Still held where the system allows: no other run takes it for a leftover meanwhile.
        const os::Error error = retry_while_held(
            [&] { return os::rename_file(write.partial, write.real_target, true); });
        if (error != 0 && kept) {
            os::rename_file(native_path(*kept), native_path(write.target), false);
        }
        throw_if_failed(shown_path(write.target), Step::Replace, error);
        write.waiting = false;
        if (kept) {
            write.keep->told(*kept);
        }
        renamed.push_back(write.real_target);
        shown.push_back(shown_path(write.target));
    });
}

void Writes::settle(New& write) {
    const os::Error error = write.settle();
    if (error != 0 && write.need == Need::Must) {
        throw Failure(shown_path(write.target), Step::Write, error);
    }
    if (error != 0) {
        write.drop();
    }
}

void Writes::give_second_name(std::vector<os::NativePath>& renamed,
                              std::vector<std::string>& shown) {
    const os::Error error = os::make_link(native_path(link_->existing), native_path(link_->name));
    linked_ = error == 0;
    if (linked_) {
        renamed.push_back(native_path(link_->name));
        shown.push_back(shown_path(link_->name));
        return;
    }
    if (os::kind_of(error) == os::ErrorKind::Exists) {
        return;
    }
    if (add_copy(link_->otherwise, link_->name, Need::MayFail, false, link_->expected, false) ==
        link_->expected) {
        settle(*new_files_.back());
        if (new_files_.back()->waiting) {
            put_in_place(*new_files_.back(), renamed, shown);
        }
    }
}

void Writes::commit() {
    // Every new file on the disk before any takes its place.
    for (const std::unique_ptr<New>& write : new_files_) {
        settle(*write);
    }
    if (last_) {
        settle(*last_);
    }
    // Each in its place, and the second name given; then each folder flushed once, those that the
    // run can do without last.
    std::vector<os::NativePath> renamed[2];
    std::vector<std::string> shown[2];
    for (const std::unique_ptr<New>& write : new_files_) {
        if (write->waiting) {
            const int need = static_cast<int>(write->need);
            put_in_place(*write, renamed[need], shown[need]);
        }
    }
    if (link_) {
        give_second_name(renamed[1], shown[1]);
    }
    flush_renames(renamed[0], shown[0], Step::Durable);
    attempt(Need::MayFail, [&] { flush_renames(renamed[1], shown[1], Step::Durable); });
    if (last_) {
        std::vector<os::NativePath> last_renamed;
        std::vector<std::string> last_shown;
        put_in_place(*last_, last_renamed, last_shown);
        flush_renames(last_renamed, last_shown, Step::DurableInPlace);
    }
}

void copy_file_contents(const Place& source, const Place& target) {
    Writes writes;
    writes.copy_last(source, target);
    writes.commit();
}

void write_file_contents(const std::string& bytes, const Place& target) {
    Writes writes;
    writes.write(bytes, target);
    writes.commit();
}

}  // namespace files
