#include "formats/name_parts.hpp"

namespace formats {

std::optional<std::string> middle_of(const std::string& name, const std::string& start,
                                     const std::string& end) {
    if (name.size() < start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0) {
        return std::nullopt;
    }
    return name.substr(start.size(), name.size() - start.size() - end.size());
}

}  // namespace formats
