// The machine, as the programs see it: files, the program's own location and the console.
//
// Every path here is path text: UTF-8, in Windows form (a drive prefix such as "C:", backslash
// separators), built by plain appending. Path text names a place on one machine, so it travels
// with that machine (a Place); each host maps it onto its own file system. Failures of these
// operations are thrown as std::runtime_error whose message names the path and the host's reason,
// and may add a second line that tells the user what to do about it; nothing here catches them,
// so they reach the top of the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Drive letters (lower case), each with the folder its link leads to.
using DriveLinks = std::vector<std::pair<char, std::string>>;

// A Wine prefix, as the machine that a Windows program in it sees: drive X: is the link
// <folder>/dosdevices/x:.
struct WinePrefix {
    std::string folder;
    // The drive links as they were when the prefix was found, each letter (lower case) with the
    // folder it leads to, so that looking for drives costs no look at the letters that have none.
    // Nothing when they could not be read: then every letter is looked at.
    std::optional<DriveLinks> drive_links;
    // The prefix's dosdevices folder (a descriptor), open for as long as the prefix is known, so
    // that a look at a place on one of its drives walks from there; none when it is not open.
    std::shared_ptr<const int> dosdevices;
};

// A machine whose drive letters path text names. On Windows there is one, this one, and its
// drives are the system's. On Linux each Wine or Proton prefix is a machine of its own.
struct Machine {
    // Linux: the prefix. None on Windows. Shared, as every place on the machine carries it.
    std::shared_ptr<const WinePrefix> wine;
};

// Path text, with the machine whose drive letters it names.
struct Place {
    Machine machine;
    std::string path;
};

// Puts the process into the state the run needs (on Windows: no "no disk in drive" dialog boxes).
// Called once, first thing.
void prepare_process();

// Lets go of what the run leaves behind: on Windows, a look at a drive that was given up on may
// still be waiting for the network, and a process cannot end while it waits. Called once, last.
void end_process();

// The machines the search looks through, in the order it prefers them. On Windows, this one. On
// Linux, the Wine prefix of WINEPREFIX when it is set; else every Wine or Proton prefix below the
// home folder, ~/.wine first (wine_prefixes.hpp). Found anew at each call, and never waits longer
// than a bound for a folder that does not answer.
std::vector<Machine> find_machines();

// The machine a typed path names: the first that find_machines() would give, with its drive links
// as they are now.
Machine default_machine();

// True when a file or folder of any kind exists at the place. False when nothing is there and
// whenever the host cannot look (access refused, drive not ready, broken link, malformed path).
// Waits as long as the machine takes, as the copies of the files it tests will. Never throws,
// never prints.
bool path_exists(const Place& place);

// The same test, for places that the run has not reached yet (drives, candidate folders, a typed
// path), all asked at once: each test that the machine has not answered within a bound (about
// 1.5 s: a disconnected network share) counts as "cannot look", false, and a drive that did not
// answer is not waited for again by a stage of several places. Never throws, never prints.
std::vector<bool> probe_paths(const std::vector<Place>& places);
bool probe_path(const Place& place);

// For each list of places, the index of the first where something exists, or nothing. The places
// of a list are tested in order, and none after the first that exists; the lists are tested at
// once. Bounded like probe_paths.
std::vector<std::optional<size_t>> probe_first(const std::vector<std::vector<Place>>& lists);

// The absolute path of the folder holding the program's own file, links resolved, without a
// trailing separator unless it is a drive or file-system root.
std::string get_program_folder();

// Makes this the only run of the programs in `program_folder` until the process ends, which lets
// go of it however it ends. While another run holds the folder, says so in one line on standard
// output and waits for it, up to `longest`; then throws.
void take_run_lock(const std::string& program_folder, std::chrono::milliseconds longest);

// True when both are plain files holding exactly the same bytes. Compares sizes first and stops at
// the first difference. Throws when either cannot be opened or read, or ends before its size: an
// answer the run could act on must be a real one. Throws too when they are one file: neither could
// be written from the other.
bool files_hold_same_bytes(const Place& a, const Place& b);

// What tells one version of a file from another: its size, and 64-bit hashes of its first bytes
// (FINGERPRINT_HEAD of them, or all of a smaller file) and of all its bytes. The head rules most
// files out at the cost of one read.
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t head = 0;
    std::uint64_t hash = 0;
};
bool operator==(const Fingerprint& a, const Fingerprint& b);

const std::size_t FINGERPRINT_HEAD = 64 * 1024;

// The file's size and the hash of its head, with `hash` left 0: the rest is not read. Throws when
// it cannot be read.
Fingerprint head_of(const Place& file);

// The file's whole fingerprint, from all its bytes. Throws when it cannot be read whole.
Fingerprint fingerprint_of(const Place& file);

// The bytes of a small file, up to `limit`; nothing when there is no file at the place, or it is
// no plain file, or it is larger. Throws when it is there but cannot be read.
std::optional<std::string> read_small_file(const Place& file, std::size_t limit);

// Makes `target` a byte-for-byte copy of `source`, or throws and leaves `target` exactly as it was.
// Refuses what an overwriting copy would refuse: a missing or unreadable source, a target that is
// a folder, read-only or held open, a folder this process may not write, and a source and target
// that are one file. A source that ends before its size, or grows while it is copied, fails it. A
// link at either end is followed. The new contents reach the disk before they replace the old, in
// one step, and that step reaches it before this returns. Nothing of the source's metadata is
// copied; of the replaced file's, on Linux its permission bits, and its owner when the process may
// give files away; on Windows its hidden, system, archive, temporary and not-indexed attributes,
// while its permissions become those the folder gives a new file.
void copy_file_contents(const Place& source, const Place& target);

// Makes `target` hold exactly `bytes`, in the same way.
void write_file_contents(const std::string& bytes, const Place& target);

// Writes the text and one line break to standard output, and flushes it.
void write_line(const std::string& text);

// Writes the text and one line break to standard error.
void write_error_line(const std::string& text);

// Reads one line from standard input, without its line end ("\n" or "\r\n"). A UTF-8 byte-order
// mark at the very start of input is no part of it, and a line that is no valid UTF-8 is read in
// the machine's own code page (Windows: the console's, or the system's without a console). Throws
// when input has ended before a line break or any text.
std::string read_line();

}  // namespace host
