// Which Wine prefixes the Linux host offers as machines: the one WINEPREFIX names, when it is set
// and not empty; else every prefix below the home folder, ~/.wine first.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/bounded_look.hpp"
#include "host/host.hpp"
#include "host/wine_drives.hpp"
#include "host/wine_prefixes.hpp"

namespace host {

namespace {

std::optional<std::string> set_wine_prefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || *prefix == '\0') {
        return std::nullopt;
    }
    return std::string(prefix);
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return home;
}

}  // namespace

Machine default_machine() {
    const std::string prefix = set_wine_prefix().value_or(home_folder() + "/.wine");
    // A prefix on a share whose host is gone has no drive that answers either.
    const Machine without_drives{
        std::make_shared<const WinePrefix>(WinePrefix{prefix, DriveLinks(), nullptr})};
    std::vector<std::function<Machine()>> look = {[prefix] {
        return Machine{std::make_shared<const WinePrefix>(wine::look_at_prefix(prefix))};
    }};
    return fetch_all(std::move(look), PROBE_BOUND).front().value_or(without_drives);
}

std::vector<Machine> find_machines() {
    if (set_wine_prefix()) {
        return {default_machine()};
    }
    return wine::find_wine_prefixes(home_folder(), PROBE_BOUND);
}

}  // namespace host
