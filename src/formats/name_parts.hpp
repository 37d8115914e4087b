// The parts of a file's name that the tool's own names are made of: a fixed start, a middle that
// varies, a fixed end ("OuO_bkup.<number>.bin", ".<name>.<run>.ouo-partial"). Free of any machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace formats {

// The middle of the name, when it begins with `start` and ends with `end` and the two do not
// overlap; it may be empty. Nothing when the name is not so made.
std::optional<std::string> middle_of(const std::string& name, const std::string& start,
                                     const std::string& end);

// The names of the form `start` <digits> `end`, in the order of their numbers; the rest passed
// over. A number is compared as its digits, shorter first: a name a player made may hold more
// digits than any integer.
std::vector<std::string> numbered_in_order(const std::vector<std::string>& names,
                                           const std::string& start, const std::string& end);

// What a name near another is, as a player's download may leave it: the same name in another
// case, or with more around it ("x (1).bin", "x.bin.txt", "x - 複製.bin"), or an archive of it
// ("x.zip", "x.bin.rar", "x.7z"). Nothing for the name itself, and for a name that does not begin
// as it does, in any case.
enum class NearName { Renamed, Archive };
std::optional<NearName> near_name(const std::string& name, const std::string& wanted);

}  // namespace formats
