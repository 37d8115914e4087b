#include "files/reading.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "files/failure.hpp"
#include "files/probes.hpp"
#include "os/files.hpp"

namespace files {

namespace {

// Feeds every byte of the file to `take`, in chunks.
void read_whole(Reading& reading, const std::function<void(const char*, std::size_t)>& take) {
    std::vector<char> chunk(READ_CHUNK);
    while (std::size_t got = reading.next(chunk)) {
        take(chunk.data(), got);
    }
}

bool same_rest(Reading& a, Reading& b) {
    std::vector<char> chunk_a(READ_CHUNK);
    std::vector<char> chunk_b(READ_CHUNK);
    while (true) {
        const std::size_t got_a = a.next(chunk_a);
        const std::size_t got_b = b.next(chunk_b);
        if (got_a != got_b || std::memcmp(chunk_a.data(), chunk_b.data(), got_a) != 0) {
            return false;
        }
        if (got_a == 0) {
            return true;
        }
    }
}

}  // namespace

os::File open_to_read(const Place& place, os::FileInfo& info) {
    os::File file;
    throw_if_failed(shown_path(place), Step::Read, os::open_for_reading(native_path(place), file));
    throw_if_failed(shown_path(place), Step::Read, os::get_info(file, info));
    return file;
}

bool same_file(const os::FileInfo& a, const os::FileInfo& b) {
    return a.volume == b.volume && a.index_high == b.index_high && a.index == b.index;
}

std::size_t Reading::next(std::vector<char>& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        std::size_t got = 0;
        throw_if_failed(path_, Step::Read,
                        os::read_some(file_, buffer.data() + filled, buffer.size() - filled, got));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    done_ += filled;
    if (filled < buffer.size() && done_ < size_) {
        throw Failure(path_, Step::Read, Reason::EndedEarly);
    }
    if (done_ > size_) {
        throw Failure(path_, Step::Read, Reason::Grew);
    }
    return filled;
}

bool files_hold_same_bytes(const Place& a, const Place& b) {
    os::FileInfo info_a;
    os::FileInfo info_b;
    const os::File file_a = open_to_read(a, info_a);
    const os::File file_b = open_to_read(b, info_b);
    if (same_file(info_a, info_b)) {
        throw Failure(shown_path(b), Step::Read, Reason::SameFile);
    }
    if (!info_a.is_regular || !info_b.is_regular || info_a.size != info_b.size) {
        return false;
    }
    Reading reading_a(shown_path(a), file_a, info_a.size);
    Reading reading_b(shown_path(b), file_b, info_b.size);
    return same_rest(reading_a, reading_b);
}

formats::Fingerprint head_of(const Place& file) {
    os::FileInfo info;
    const os::File in = open_to_read(file, info);
    Reading reading(shown_path(file), in, info.size);
    std::vector<char> head(std::min<std::uint64_t>(formats::FINGERPRINT_HEAD, info.size));
    reading.next(head);
    return {info.size, formats::head_hash(head.data(), head.size()), 0};
}

formats::Fingerprint fingerprint_of(const Place& file) {
    os::FileInfo info;
    const os::File in = open_to_read(file, info);
    Reading reading(shown_path(file), in, info.size);
    formats::Fingerprinting fingerprinting;
    read_whole(reading,
               [&](const char* bytes, std::size_t size) { fingerprinting.add(bytes, size); });
    return fingerprinting.result();
}

std::optional<os::FileInfo> look_at(const Place& place) {
    os::Target found;
    throw_if_failed(shown_path(place), Step::Read, os::find_target(native_path(place), found));
    return found.exists ? std::optional<os::FileInfo>(found.info) : std::nullopt;
}

const std::optional<os::FileInfo>& Seen::info(const Place& file) {
    const std::string key = shown_path(file);
    const auto seen = infos_.find(key);
    return seen != infos_.end() ? seen->second : infos_[key] = look_at(file);
}

formats::Fingerprint Seen::fingerprint(const Place& file) {
    const std::string key = shown_path(file);
    const auto seen = fingerprints_.find(key);
    return seen != fingerprints_.end() ? seen->second : fingerprints_[key] = fingerprint_of(file);
}

bool Seen::holds(const Place& file, const formats::Fingerprint& expected) {
    const std::optional<os::FileInfo>& found = info(file);
    return found && found->is_regular && found->size == expected.size &&
           fingerprint(file) == expected;
}

std::vector<NearName> near_names_in(const Place& folder, const std::string& wanted) {
    std::vector<NearName> found;
    for (const std::string& name : names_in(folder)) {
        if (const std::optional<formats::NearName> kind = formats::near_name(name, wanted)) {
            const Place place = joined(folder, "\\" + name);
            found.push_back({place, *kind, is_folder(place)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const NearName& a, const NearName& b) { return a.place.path < b.place.path; });
    return found;
}

std::vector<std::string> names_in(const Place& folder) {
    std::vector<std::string> names;
    if (os::list_folder(native_path(folder), names) != 0) {
        names.clear();
    }
    return names;
}

std::optional<std::string> read_small_file(const Place& file, std::size_t limit) {
    const os::NativePath native = native_path(file);
    os::Target found;
    throw_if_failed(shown_path(file), Step::Read, os::find_target(native, found));
    if (!found.exists || !found.info.is_regular || found.info.size > limit) {
        return std::nullopt;
    }
    os::FileInfo info;
    const os::File in = open_to_read(file, info);
    if (!info.is_regular || info.size > limit) {
        return std::nullopt;  // it changed between the two looks
    }
    Reading reading(shown_path(file), in, info.size);
    std::string bytes;
    read_whole(reading,
               [&bytes](const char* chunk, std::size_t size) { bytes.append(chunk, size); });
    return bytes;
}

}  // namespace files
