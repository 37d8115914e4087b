#include "formats/name_parts.hpp"

#include <algorithm>
#include <tuple>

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

std::vector<std::string> numbered_in_order(const std::vector<std::string>& names,
                                           const std::string& start, const std::string& end) {
    std::vector<std::tuple<size_t, std::string, std::string>> numbered;
    for (const std::string& name : names) {
        std::optional<std::string> digits = middle_of(name, start, end);
        if (digits && !digits->empty() &&
            digits->find_first_not_of("0123456789") == std::string::npos) {
            digits->erase(0, std::min(digits->find_first_not_of('0'), digits->size() - 1));
            numbered.emplace_back(digits->size(), *digits, name);
        }
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> ordered;
    for (const auto& [length, digits, name] : numbered) {
        ordered.push_back(name);
    }
    return ordered;
}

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
