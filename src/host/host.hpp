// The machine, as the patch run sees it: files, the program's own location and the console.
//
// Every path here is path text: UTF-8, in Windows form (a drive prefix such as "C:", backslash
// separators), built by plain appending. Each host maps it onto its own file system. Failures of
// these operations are thrown as std::runtime_error whose message names the path and the host's
// reason, and may add a second line that tells the user what to do about it; nothing here catches
// them, so they reach the top of the run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Puts the process into the state the run needs (on Windows: no "no disk in drive" dialog boxes).
// Called once, first thing.
void prepare_process();

// How many machines the search may look through, one after another. On Windows there is one,
// this one. On Linux each Wine or Proton prefix is a machine of its own, with drives of its own:
// with WINEPREFIX set, that one; else those that lie below the home folder, ~/.wine first. Finds
// them anew.
size_t count_machines();

// Makes path text name places on machine `index` (below count_machines()) from now on. Machine 0
// is the one that path text names before any is chosen, and the one a typed path means when the
// search finds nothing.
void choose_machine(size_t index);

// True when a file or folder of any kind exists at the path. False when nothing is there and
// whenever the host cannot look (access refused, drive not ready, broken link, malformed path).
// Waits as long as the machine takes, as the copies of the files it tests will. Never throws,
// never prints.
bool path_exists(const std::string& path);

// The same test, for places that the run has not reached yet (drives, candidate folders, a typed
// path): each test that the machine has not answered within a bound (about 1.5 s: a disconnected
// network share) counts as "cannot look", false. The paths are tested in order; with
// `stop_at_first`, those after the first that exists are not tested, and count as false. Never
// throws, never prints.
std::vector<bool> probe_paths(const std::vector<std::string>& paths, bool stop_at_first = false);
bool probe_path(const std::string& path);

// The absolute path of the folder holding the program's own file, links resolved, without a
// trailing separator unless it is a drive or file-system root.
std::string get_program_folder();

// True when both are plain files holding exactly the same bytes. Compares sizes first and stops at
// the first difference. Throws when either cannot be opened or read: an answer the run could act
// on must be a real one.
bool files_hold_same_bytes(const std::string& a, const std::string& b);

// Makes `target` a byte-for-byte copy of `source`, or throws and leaves `target` exactly as it was.
// Refuses what an overwriting copy would refuse: a missing or unreadable source, a target that is
// a folder, read-only or held open, a folder this process may not write, and a source and target
// that are one file. A link at either end is followed. The new contents reach the disk before they
// replace the old, in one step, and the folder's record of that step reaches it before this
// returns. Nothing of the source's metadata is copied; of the replaced file's, on Linux its
// permission bits, and its owner when the process may give files away; on Windows its hidden,
// system, archive, temporary and not-indexed attributes, while its permissions become those the
// folder gives a new file.
void copy_file_contents(const std::string& source, const std::string& target);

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
