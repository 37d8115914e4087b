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

namespace {

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<NearName> near_name(const std::string& name, const std::string& wanted) {
    const std::string lower = lower_case(name);
    const std::string wanted_lower = lower_case(wanted);
    const std::string stem = wanted_lower.substr(0, wanted_lower.rfind('.'));
    if (name == wanted || lower.compare(0, stem.size(), stem) != 0) {
        return std::nullopt;
    }
    for (const char* archive : {".zip", ".rar", ".7z"}) {
        if (ends_with(lower, archive)) {
            return NearName::Archive;
        }
    }
    return NearName::Renamed;
}

}  // namespace formats
