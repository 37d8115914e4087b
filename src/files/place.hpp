// Places: path text, with the machine whose drive letters it names.
//
// On Windows the program's own machine is the only one, and its path text is Windows path text.
// On Linux a game lies in a Wine or Proton prefix, a machine of its own whose drive letters are
// links (discovery/); the program's own files lie on Linux itself, named by native Linux paths.
// A place without a machine is native path text of the system the program runs on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "os/paths.hpp"

namespace files {

// The existence test of a place, worked out on the caller's thread, to be asked on any thread:
// it only asks the disk, and may be left waiting there.
struct ExistenceTest {
    // True when a file or folder of any kind is there; false when nothing is, and when the
    // machine cannot look. Empty when no look is needed to know that nothing is there (a NUL in
    // the path, a drive letter with no drive).
    std::function<bool()> ask;
    // The drive whose answer it waits for (a Wine prefix: the folder a drive link leads to;
    // Windows: the drive or the share), empty when none: a drive that did not answer once need
    // not be asked again.
    std::string drive;
    // The place it looks at, as far as the machine can tell without a look (Proton's prefixes
    // all link Z: to one folder), empty where it cannot: tests of one place share one answer.
    std::string place;
};

// A machine other than the system itself, whose drive letters path text names.
class Machine {
  public:
    virtual ~Machine() = default;

    // The native path that the path text names on this machine.
    virtual os::NativePath native_path(const std::string& text) const = 0;

    // The existence test of the place that the path text names.
    virtual ExistenceTest existence_test(const std::string& text) const = 0;

    // The native path text of the place as the player finds it on the system, for a report.
    virtual std::string shown_path(const std::string& text) const = 0;
};

using MachinePtr = std::shared_ptr<const Machine>;

struct Place {
    MachinePtr machine;  // none: the system itself
    std::string path;
};

// Native path text of the system the program runs on.
Place native_place(const std::string& text);

// The place that a fixed piece, written with its leading backslash ("\OuO_bkup.bin"), names below
// the folder: appended as it is to path text of a machine, in the system's own form to native text.
Place joined(const Place& folder, const std::string& piece);

os::NativePath native_path(const Place& place);

// The place as the player finds it on this system, for a report: its native path as text (on
// Linux, a place in a Wine prefix is named by its Linux path, which the player can act on).
std::string shown_path(const Place& place);

ExistenceTest existence_test(const Place& place);

}  // namespace files
