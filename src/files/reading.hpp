// Reading files: whole, in chunks, against the size they had when they were opened, so that a
// file that ends early (as network and FUSE file systems sometimes report) is never taken for a
// whole one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "formats/fingerprint.hpp"
#include "formats/name_parts.hpp"
#include "os/files.hpp"

namespace files {

// Chunk for reading files: large enough for few calls, small enough to keep the run's memory flat
// for files of any size.
const std::size_t READ_CHUNK = 1 << 20;

// Opens the file for reading, with what the system knows of it. Throws a Failure at Step::Read.
os::File open_to_read(const Place& place, os::FileInfo& info);

// True when the two are one file.
bool same_file(const os::FileInfo& a, const os::FileInfo& b);

// A file being read to its end, which must come exactly at its size.
class Reading {
  public:
    Reading(std::string path, const os::File& file, std::uint64_t size)
        : path_(std::move(path)), file_(file), size_(size) {}

    // Fills the buffer from the file, short only at its end, which must be its size; 0 at the
    // end. Throws a Failure when it cannot read, when the file ends early or grows.
    std::size_t next(std::vector<char>& buffer);

  private:
    std::string path_;
    const os::File& file_;
    std::uint64_t size_;
    std::uint64_t done_ = 0;
};

// True when both are plain files holding exactly the same bytes. Compares sizes first and stops at
// the first difference. Throws when either cannot be opened or read, or ends before its size: an
// answer the run could act on must be a real one. Throws too when they are one file: neither could
// be written from the other.
bool files_hold_same_bytes(const Place& a, const Place& b);

// The file's size and the hash of its head, with `hash` left 0: the rest is not read. Throws when
// it cannot be read.
formats::Fingerprint head_of(const Place& file);

// The file's whole fingerprint, from all its bytes. Throws when it cannot be read whole.
formats::Fingerprint fingerprint_of(const Place& file);

// What the system knows of the file at the place, links followed; nothing when nothing is there.
// Throws when it cannot look.
std::optional<os::FileInfo> look_at(const Place& place);

// What a run has seen of its files: each looked at, and read whole for its fingerprint, once, as it
// was then. Each throws when the file cannot be looked at or read.
class Seen {
  public:
    const std::optional<os::FileInfo>& info(const Place& file);
    formats::Fingerprint fingerprint(const Place& file);
    // Whether the file holds exactly those bytes; false, without reading it, when it is missing
    // or of another size.
    bool holds(const Place& file, const formats::Fingerprint& fingerprint);

  private:
    std::map<std::string, std::optional<os::FileInfo>> infos_;
    std::map<std::string, formats::Fingerprint> fingerprints_;
};

// What a folder holds whose name is near `wanted` (formats::near_name), in the order of its
// places, and whether each is a folder; none when the folder cannot be read.
struct NearName {
    Place place;
    formats::NearName kind;
    bool folder;
};
std::vector<NearName> near_names_in(const Place& folder, const std::string& wanted);

// The names of what a folder holds, in no particular order; none when it cannot be read.
std::vector<std::string> names_in(const Place& folder);

// The bytes of a small file, up to `limit`; nothing when there is no file at the place, or it is
// no plain file, or it is larger. Throws when it is there but cannot be read.
std::optional<std::string> read_small_file(const Place& file, std::size_t limit);

}  // namespace files
