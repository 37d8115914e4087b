// The new file of a write beside its target: a name that no other run's write uses
// (".x.bin.<process>-<chance>.ouo-partial" beside "x.bin"), made exclusively and held until the
// write is done, and the clearing of what killed runs left there.
#pragma once

#include "files/place.hpp"
#include "os/files.hpp"

namespace files {

// Removes what killed runs left beside the target: new files that no run holds, of this version
// of the program or of older ones (".x.bin.ouo-partial"). Usually nothing is there; what cannot
// be removed stays, and takes no part in a write.
void clear_leftovers(const os::NativePath& real_target);

// Makes the new file of this write beside the target, held in `out`, and returns its path. Throws
// a Failure at Step::Create, naming `target`.
os::NativePath make_new_file(const Place& target, const os::NativePath& real_target, os::File& out);

}  // namespace files
