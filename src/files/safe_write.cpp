#include "files/safe_write.hpp"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "files/failure.hpp"
#include "files/new_files.hpp"
#include "files/probes.hpp"
#include "files/reading.hpp"
#include "os/files.hpp"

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
// refuse, before anything is written. `source`: the file the new contents come from, if any.
// `overwriting`: the file there will be written over, not kept aside.
// (What is kept aside is only renamed: it may be read-only or held for reading.)
os::Target examine_target(const Place& target, const os::FileInfo* source, bool overwriting) {
    os::Target found;
    throw_if_failed(shown_path(target), Step::FindTarget,
                    os::find_target(native_path(target), found));
    if (!found.exists) {
        return found;
    }
    if (found.info.is_folder) {
        throw Failure(shown_path(target), Step::FindTarget, Reason::IsFolder);
    }
    if (source != nullptr && same_file(found.info, *source)) {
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

// Writes the new contents into the new file with `fill`, and puts it in the target's place.
// Returns the step that failed and its error; the new file may still be there then.
using Fill = std::function<os::Error(const os::File& out)>;

std::pair<Step, os::Error> write_and_replace(const Fill& fill, os::File out,
                                             const os::NativePath& partial,
                                             const os::NativePath& target,
                                             const std::function<void()>& before_rename,
                                             FlushLater* later, const std::string& shown) {
    os::Error error = os::keep_attributes(target, out);
    if (error == 0) {
        error = fill(out);
    }
    if (error == 0) {
        error = os::flush(out);
    }
    if (error == 0) {
        error = os::close_keeping_hold(out);
    }
    if (error != 0) {
        return {Step::Write, error};
    }
    before_rename();
    // Still held where the system allows: no other run takes it for a leftover meanwhile.
    error = retry_while_held([&] { return os::rename_file(partial, target, true); });
    if (error != 0) {
        return {Step::Replace, error};
    }
    if (later != nullptr) {
        later->add(target, shown);
        return {Step::Durable, 0};
    }
    return {Step::Durable, os::make_rename_durable(target)};
}

// Where the file that a write replaces is kept, instead of being written over: the first free name
// of `name_for` in `folder`, and then `kept`.
struct KeepOld {
    const Place& folder;
    const std::function<std::string(int)>& name_for;
    std::optional<Place> kept;
};

// The crash-safe write of new contents over `target`: a new file beside it, filled by `fill`
// (which returns the system's error, or throws a failure of its own), flushed, then renamed into
// its place, and the rename flushed. Once the new file is on the disk, `before_rename` runs, then
// the old file is kept aside where `keep_old` says so. A write that fails puts a file kept aside
// back in its place, as far as it can; it is kept either way.
void put_in_place(const Place& target, const os::FileInfo* source, const Fill& fill,
                  const std::function<void()>& before_rename, FlushLater* later,
                  KeepOld* keep_old = nullptr) {
    const os::Target found = examine_target(target, source, keep_old == nullptr);
    clear_leftovers(found.real_path);
    os::File out;
    const os::NativePath partial = make_new_file(target, found.real_path, out);
    const auto last_steps = [&] {
        before_rename();
        if (keep_old != nullptr && path_is_taken(target)) {
            keep_old->kept = keep_aside(target, keep_old->folder, keep_old->name_for);
        }
    };
    const auto put_back_what_was_kept = [&] {
        if (keep_old != nullptr && keep_old->kept) {
            os::rename_file(native_path(*keep_old->kept), native_path(target), false);
        }
    };
    std::pair<Step, os::Error> outcome;
    try {
        outcome = write_and_replace(fill, std::move(out), partial, found.real_path, last_steps,
                                    later, shown_path(target));
    } catch (...) {
        os::remove_file(partial);
        put_back_what_was_kept();
        throw;
    }
    if (outcome.second != 0) {
        // Nothing is left beside the target. (After a failure to make the rename durable, the
        // rename has already taken the new file away, and there is nothing to remove.)
        os::remove_file(partial);
        put_back_what_was_kept();
        throw Failure(shown_path(target), outcome.first, outcome.second);
    }
}

// Copies the source's bytes into the new file with the kernel's own copy.
Fill kernel_copy(const Place& source, const os::File& in, const os::FileInfo& source_info) {
    return [&source, &in, &source_info](const os::File& out) {
        std::uint64_t copied = 0;
        const os::Error error = os::copy_bytes(in, out, source_info.size, copied);
        if (error == 0 && copied != source_info.size) {
            throw Failure(shown_path(source), Step::Read,
                          copied < source_info.size ? Reason::EndedEarly : Reason::Grew);
        }
        return error;
    };
}

// Reads the source through the program, fingerprinting each chunk before it is written into the
// new file.
Fill fingerprinting_copy(const Place& source, const os::File& in, const os::FileInfo& source_info,
                         formats::Fingerprinting& fingerprinting) {
    return [&source, &in, &source_info, &fingerprinting](const os::File& out) {
        Reading reading(shown_path(source), in, source_info.size);
        std::vector<char> chunk(READ_CHUNK);
        while (const std::size_t got = reading.next(chunk)) {
            fingerprinting.add(chunk.data(), got);
            if (const os::Error error = os::write_bytes(out, chunk.data(), got)) {
                return error;
            }
        }
        return os::Error{0};
    };
}

// Opens the source of a copy, which must be a file.
os::File open_source(const Place& source, os::FileInfo& info) {
    os::File in = open_to_read(source, info);
    if (info.is_folder) {
        throw Failure(shown_path(source), Step::Read, Reason::IsFolder);
    }
    return in;
}

}  // namespace

void FlushLater::add(const os::NativePath& renamed, std::string shown) {
    renamed_.push_back(renamed);
    shown_.push_back(std::move(shown));
}

void FlushLater::flush() {
    std::size_t failed = 0;
    const os::Error error = os::make_renames_durable(renamed_, failed);
    if (error != 0) {
        throw Failure(shown_[failed], Step::Durable, error);
    }
    renamed_.clear();
    shown_.clear();
}

void copy_file_contents(const Place& source, const Place& target, FlushLater* later) {
    os::FileInfo source_info;
    const os::File in = open_source(source, source_info);
    put_in_place(
        target, &source_info, kernel_copy(source, in, source_info), [] {}, later);
}

KeptCopy copy_keeping_old(const Place& source, const Place& target, const Place& folder,
                          const std::function<std::string(int)>& name_for, FlushLater* later) {
    os::FileInfo source_info;
    const os::File in = open_source(source, source_info);
    formats::Fingerprinting fingerprinting;
    KeepOld keep_old{folder, name_for, std::nullopt};
    put_in_place(
        target, &source_info, fingerprinting_copy(source, in, source_info, fingerprinting), [] {},
        later, &keep_old);
    return {keep_old.kept, fingerprinting.result()};
}

void link_or_copy(const Place& source, const Place& target, FlushLater* later) {
    const os::NativePath link = native_path(target);
    const os::Error error = os::make_link(native_path(source), link);
    if (error == 0) {
        if (later != nullptr) {
            later->add(link, shown_path(target));
            return;
        }
        if (os::make_rename_durable(link) == 0) {
            return;
        }
        // A name that may not last is no keeping: a copy, made durable its own way, takes over.
        os::remove_file(link);
    } else if (os::kind_of(error) == os::ErrorKind::Exists) {
        return;
    }
    copy_file_contents(source, target, later);
}

void write_file_contents(const std::string& bytes, const Place& target, FlushLater* later) {
    put_in_place(
        target, nullptr,
        [&bytes](const os::File& out) { return os::write_bytes(out, bytes.data(), bytes.size()); },
        [] {}, later);
}

formats::Fingerprint install_file_contents(const Place& source, const Place& target,
                                           const BeforeRename& before_rename) {
    os::FileInfo source_info;
    const os::File in = open_source(source, source_info);
    formats::Fingerprinting fingerprinting;
    put_in_place(
        target, &source_info, fingerprinting_copy(source, in, source_info, fingerprinting),
        [&] { before_rename(fingerprinting.result()); }, nullptr);
    return fingerprinting.result();
}

Place keep_aside(const Place& file, const Place& folder,
                 const std::function<std::string(int)>& name_for) {
    const os::NativePath from = native_path(file);
    os::Error error = 0;
    for (int number = 1; number <= MOST_KEPT; ++number) {
        const Place kept = joined(folder, name_for(number));
        const os::NativePath to = native_path(kept);
        error = os::rename_file(from, to, false);
        if (error == 0) {
            const os::Error durable = os::make_rename_durable(to);
            if (durable != 0) {
                os::rename_file(to, from, false);  // as it was, as far as it can be
                throw Failure(shown_path(kept), Step::Durable, durable);
            }
            return kept;
        }
        if (os::kind_of(error) != os::ErrorKind::Exists) {
            break;
        }
    }
    throw Failure(shown_path(file), Step::KeepAside, error);
}

}  // namespace files
