#include "files/place.hpp"

#include "os/files.hpp"

namespace files {

Place native_place(const std::string& text) {
    return {nullptr, text};
}

Place joined(const Place& folder, const std::string& piece) {
    return {folder.machine, folder.path + (folder.machine ? piece : os::native_piece(piece))};
}

os::NativePath native_path(const Place& place) {
    return place.machine ? place.machine->native_path(place.path) : os::native_path(place.path);
}

std::string shown_path(const Place& place) {
    return place.machine ? place.machine->shown_path(place.path) : place.path;
}

ExistenceTest existence_test(const Place& place) {
    if (place.machine) {
        return place.machine->existence_test(place.path);
    }
    // A NUL would end the path early and name a place other than the text.
    if (place.path.empty() || place.path.find('\0') != std::string::npos) {
        return {};
    }
    return {[native = os::native_path(place.path)] { return os::exists(native); },
            os::drive_of(place.path), place.path};
}

}  // namespace files
