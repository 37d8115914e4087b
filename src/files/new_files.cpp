#include "files/new_files.hpp"

#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "files/failure.hpp"
#include "formats/name_parts.hpp"
#include "os/files.hpp"
#include "os/process.hpp"

namespace files {

namespace {

// The new file beside a target named "x.bin" is ".x.bin.<run>.ouo-partial", where <run> tells
// the writes of runs apart; older versions of the program named it ".x.bin.ouo-partial".
const std::string PARTIAL_SUFFIX = ".ouo-partial";

// Names to try for the new file before giving up: another write takes one only in a moment's
// race.
const int NAMES_TO_TRY = 4;

// A part of a name that no other write uses: the process, and chance.
std::string name_of_this_write() {
    std::random_device random;
    char part[40];
    std::snprintf(part, sizeof part, "%lx-%08x%08x", os::process_id(), random(), random());
    return part;
}

bool is_hex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Whether the name is a new file beside the target named `name`, of this version or an older.
bool is_partial_of(const std::string& candidate, const std::string& name) {
    const std::optional<std::string> run =
        formats::middle_of(candidate, "." + name, PARTIAL_SUFFIX);
    if (!run) {
        return false;
    }
    const size_t dash = run->find('-');
    return run->empty() || (run->front() == '.' && dash != std::string::npos &&
                            is_hex(run->substr(1, dash - 1)) && is_hex(run->substr(dash + 1)));
}

}  // namespace

void clear_leftovers(const os::NativePath& real_target) {
    const std::string name = os::text_of(os::name_of(real_target));
    std::vector<std::string> names;
    os::list_folder(os::folder_of(real_target), names);
    for (const std::string& candidate : names) {
        if (is_partial_of(candidate, name)) {
            bool held = false;
            os::remove_if_unheld(os::sibling(real_target, candidate), held);
        }
    }
}

os::NativePath make_new_file(const Place& target, const os::NativePath& real_target,
                             os::File& out) {
    const std::string name = os::text_of(os::name_of(real_target));
    os::Error error = 0;
    for (int attempt = 0; attempt < NAMES_TO_TRY; ++attempt) {
        const os::NativePath partial =
            os::sibling(real_target, "." + name + "." + name_of_this_write() + PARTIAL_SUFFIX);
        bool taken = false;
        error = os::create_held(partial, out, taken);
        if (error == 0) {
            return partial;
        }
        if (!taken) {
            break;
        }
    }
    throw Failure(shown_path(target), Step::Create, error);
}

}  // namespace files
