// Which Wine prefixes are the machines on Linux: the one WINEPREFIX names, when it is set and not
// empty; else every prefix below the home folder, ~/.wine first.
#include <functional>

#include "discovery/machines.hpp"
#include "discovery/wine_prefixes.hpp"
#include "os/linux/folders.hpp"
#include "os/process.hpp"

namespace discovery {

files::MachinePtr default_machine(files::QuestionPool& pool) {
    const std::string prefix =
        os::environment_variable("WINEPREFIX").value_or(os::home_folder() + "/.wine");
    // A prefix on a share whose host is gone has no drive that answers either.
    std::vector<std::function<files::MachinePtr()>> read = {
        [prefix] { return read_wine_prefix(prefix); }};
    const std::optional<files::MachinePtr> read_in_time =
        pool.fetch_all(std::move(read), files::PROBE_BOUND).front();
    return read_in_time ? *read_in_time
                        : std::make_shared<const WinePrefix>(prefix, DriveLinks(), nullptr);
}

std::vector<files::MachinePtr> find_machines(files::QuestionPool& pool) {
    if (os::environment_variable("WINEPREFIX")) {
        return {default_machine(pool)};
    }
    const auto prefixes = find_wine_prefixes(os::home_folder(), pool, files::PROBE_BOUND);
    return {prefixes.begin(), prefixes.end()};
}

}  // namespace discovery
