// Writing a file so that it is never torn: the new contents go to a new file of the write's own
// beside the target, which is flushed to the disk and then renamed over the target in one step,
// and the rename is made durable before the write returns. A write that fails leaves the target
// exactly as it was, and nothing beside it. Writes from different runs at once never share a new
// file: each makes one of a name of its own, and holds it until it is renamed; what a killed run
// left beside the target, held by no one, the next write there clears.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "formats/fingerprint.hpp"
#include "os/paths.hpp"

namespace files {

// Renames whose flush to the disk waits until all of them must be there: renames into one folder
// then share one flush of it. A write given one returns once its new file is whole on the disk and
// renamed into place, before the rename is on the disk.
class FlushLater {
  public:
    void add(const os::NativePath& renamed, std::string shown);

    // Makes every rename added reach the disk, and forgets them. Throws a Failure at Step::Durable
    // that names the first that could not.
    void flush();

  private:
    std::vector<os::NativePath> renamed_;
    std::vector<std::string> shown_;
};

// Makes `target` a byte-for-byte copy of `source`, or throws a Failure and leaves `target` as it
// was. Refuses what an overwriting copy would refuse: a missing or unreadable source, a target
// that is a folder, read-only or held open, a folder this process may not write, and a source and
// target that are one file. A source that ends before its size, or grows while it is copied,
// fails it. A link at either end is followed. Nothing of the source's metadata is copied; of the
// replaced file's, on Linux its permission bits, and its owner when the process may give files
// away; on Windows its hidden, system, archive, temporary and not-indexed attributes, while its
// permissions become those the folder gives a new file.
void copy_file_contents(const Place& source, const Place& target, FlushLater* later = nullptr);

// Makes `target` a second name of the file at `source` where the system can (both on one volume
// that has such names), made durable before this returns; a copy made by copy_file_contents
// otherwise. A file already at `target` is left as it is. Nothing ever writes into a file that
// has two names: every write replaces a name by renaming a new file over it, so each name keeps
// its bytes whatever happens to the other. Throws a Failure as copy_file_contents does.
void link_or_copy(const Place& source, const Place& target, FlushLater* later = nullptr);

// Makes `target` hold exactly `bytes`, in the same way.
void write_file_contents(const std::string& bytes, const Place& target,
                         FlushLater* later = nullptr);

// Told, once the new file is whole on the disk and just before it takes the target's place, the
// fingerprint of the bytes written into it; it may throw to stop the write, and the target is
// then as it was.
using BeforeRename = std::function<void(const formats::Fingerprint& written)>;

// Makes `target` a copy of `source` as copy_file_contents does, reading the source once and
// fingerprinting the bytes as they are written into the new file. Returns their fingerprint.
formats::Fingerprint install_file_contents(const Place& source, const Place& target,
                                           const BeforeRename& before_rename);

// What copy_keeping_old did: where the old file is kept (nothing when there was none), and the
// fingerprint of the bytes copied.
struct KeptCopy {
    std::optional<Place> kept;
    formats::Fingerprint copied;
};

// Makes `target` a copy of `source` as copy_file_contents does, fingerprinting the bytes as they
// are written, and keeping what was at `target`: once the new file is whole on the disk, the old
// one is kept aside (keep_aside) and the new one takes its place. A copy that fails leaves the old
// one at `target` again, or, when even that fails, where it is kept.
KeptCopy copy_keeping_old(const Place& source, const Place& target, const Place& folder,
                          const std::function<std::string(int)>& name_for,
                          FlushLater* later = nullptr);

// Keeps the file under the first of the names `name_for(1)`, `name_for(2)`, ... (each written
// with its leading backslash) at which nothing is yet, in its own folder, in one step that reaches
// the disk before this returns; nothing is copied and nothing removed. Returns where it now is.
// Throws a Failure at Step::KeepAside.
Place keep_aside(const Place& file, const Place& folder,
                 const std::function<std::string(int)>& name_for);

}  // namespace files
