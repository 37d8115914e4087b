// Writing files so that they are never torn: the new contents of each go to a new file of the
// write's own beside its target, which reaches the disk and is then renamed over the target in
// one step, and the rename reaches the disk before anything that relies on it. A write that fails
// leaves its target exactly as it was, and nothing beside it. Writes from different runs at once
// never share a new file: each makes one of a name of its own, and holds it until it is renamed;
// what a killed run left beside a target, held by no one, the next write there clears.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "formats/fingerprint.hpp"
#include "os/files.hpp"
#include "os/paths.hpp"

namespace files {

// Whether a write may fail without failing the others: a copy the run can do without.
enum class Need {
    Must,
    MayFail,  // its failure drops it, without a word
};

// Writes that reach the disk together, so that their ways to the disk overlap: each new file is
// written as it is staged and starts on its way at once; commit() then makes every new file
// durable, puts each in its target's place, and flushes each folder once, before the last write
// (one staged with a `last` method) takes its place. Whatever is not committed is undone: new
// files that did not take their target's place are removed, and a file kept aside for one goes
// back where it can.
class Writes {
  public:
    Writes();
    ~Writes();
    Writes(const Writes&) = delete;
    Writes& operator=(const Writes&) = delete;

    // Copies `source` into a new file for `target` (the kernel's copy where the system has one),
    // and returns the fingerprint of the bytes written into it. Refuses what an overwriting copy
    // would refuse: a missing or unreadable source, a target that is a folder, read-only or held
    // open, a folder this process may not write, and a source and target that are one file. A
    // source that ends before its size, or grows while it is copied, fails it. A link at either
    // end is followed. Nothing of the source's metadata is copied; of the replaced file's, on
    // Linux its permission bits, and its owner when the process may give files away; on Windows
    // its hidden, system, archive, temporary and not-indexed attributes, while its permissions
    // become those the folder gives a new file. Throws a Failure; with Need::MayFail, returns
    // nothing instead, but where the source cannot be read whole, a file the run relies on.
    std::optional<formats::Fingerprint> copy(const Place& source, const Place& target,
                                             Need need = Need::Must);

    // The same, where the copy must hold `expected`: one that holds other bytes is dropped, and
    // false returned. With `separate`, the source may be the target itself, which then becomes a
    // file of its own (where other names shared it) with the same bytes.
    bool copy_checked(const Place& source, const Place& target,
                      const formats::Fingerprint& expected, Need need = Need::Must,
                      bool separate = false);

    // A new file for `target` that holds exactly `bytes`.
    bool write(const std::string& bytes, const Place& target, Need need = Need::Must);

    // The file that the next write staged replaces is kept, instead of being written over: once
    // the new file is on the disk, it is renamed to the first of `name_for(1)`, `name_for(2)`, ...
    // (each written with its leading backslash) at which nothing is yet, in `folder`, and
    // `told` where. Nothing is copied and nothing removed.
    void keep_old(const Place& folder, std::function<std::string(int)> name_for,
                  std::function<void(const Place& kept)> told);

    // The last write: a copy, as copy() makes it, whose new file takes the target's place only
    // once all the others are on the disk, and whose rename is on the disk before commit returns.
    formats::Fingerprint copy_last(const Place& source, const Place& target);
    bool copy_last_checked(const Place& source, const Place& target,
                           const formats::Fingerprint& expected);

    // Just before the last new file takes its place, the file at `existing` (the one it replaces)
    // gets the second name `name`: it then lives on under that name alone, a copy that cost no
    // write. Where the system cannot give it (no such names on the volume, or the process may not)
    // `name` becomes a checked copy of `otherwise`, which must hold `expected`; where something is
    // at `name` already, nothing is done. Either is on the disk before the last rename, and may
    // fail without a word. Whether a second name was given, linked() says after the commit.
    void link_before_last(const Place& existing, const Place& name, const Place& otherwise,
                          const formats::Fingerprint& expected);
    bool linked() const { return linked_; }

    // Makes every new file durable, puts each in its target's place, makes the links, and flushes
    // their folders, a folder once; then puts the last in its place and flushes its folder. Throws
    // a Failure at the step that failed: Step::Durable for a flush before the last rename, which
    // leaves the last target as it was; Step::DurableInPlace for the flush after it, when the
    // last target holds its new bytes already.
    void commit();

  private:
    struct New;
    struct Link {
        Place existing;
        Place name;
        Place otherwise;
        formats::Fingerprint expected;
    };

    struct KeepOld {
        Place folder;
        std::function<std::string(int)> name_for;
        std::function<void(const Place& kept)> told;
    };

    std::unique_ptr<New> stage(const Place& target, const os::FileInfo* source, Need need,
                               bool separates);
    std::optional<formats::Fingerprint> add_copy(
        const Place& source, const Place& target, Need need, bool separates,
        const std::optional<formats::Fingerprint>& expected, bool last);
    void put_in_place(New& write, std::vector<os::NativePath>& renamed,
                      std::vector<std::string>& shown);
    void settle(New& write);
    void give_second_name(std::vector<os::NativePath>& renamed, std::vector<std::string>& shown);

    std::vector<std::unique_ptr<New>> new_files_;
    std::unique_ptr<New> last_;
    std::optional<KeepOld> keep_next_;
    std::optional<Link> link_;
    bool linked_ = false;
};

// One write alone, committed at once: `target` becomes a copy of `source`, or holds `bytes`.
void copy_file_contents(const Place& source, const Place& target);
void write_file_contents(const std::string& bytes, const Place& target);

}  // namespace files
