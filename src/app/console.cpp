#include "app/console.hpp"

#include <optional>

#include "files/failure.hpp"
#include "formats/line_input.hpp"
#include "formats/utf16.hpp"
#include "os/console.hpp"

namespace {

// A UTF-8 byte-order mark, as Notepad puts at the start of a saved text.
const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

void Console::write_line(const std::string& text) {
    files::throw_if_failed("stdout", files::Step::Write,
                           os::write_text(os::Stream::Output, text + "\n"));
}

void Console::write_error_line(const std::string& text) {
    os::write_text(os::Stream::Error, text + "\n");
}

std::string Console::read_line() {
    const auto read_more = [](std::string& pending) {
        bool ended = false;
        files::throw_if_failed("", files::Step::Input, os::read_input(pending, ended));
        return !ended;
    };
    std::optional<std::string> line = formats::read_next_line(pending_, ended_, read_more);
    if (!line) {
        throw InputEnded();
    }
    if (first_ && line->compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) {
        line->erase(0, BYTE_ORDER_MARK.size());
    }
    first_ = false;
    return formats::is_valid_utf8(*line) ? *line : os::decode_typed_line(*line);
}
