#include "text_swap.hpp"

#include <stdexcept>

#include "host/host.hpp"

const char* const SUFFIX = "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData";
const char* const FILE_NAME = "\\LocalizedText_en_us.bin";
const char* const BACKUP_NAME = "\\OuO_bkup.bin";

namespace {

const char* const SRC_MISSING_WARNING = "SRC DNE";
const char* const DEST_MISSING_WARNING = "DEST DNE";
const char* const REPLACEMENT_MISSING_REASON = "找不到要替換的檔案";

}  // namespace

void replace_the_bin(const std::string& install_folder, const std::string& program_folder) {
    const std::string backup = program_folder + BACKUP_NAME;
    const std::string src = program_folder + FILE_NAME;
    const std::string dest = install_folder + SUFFIX + FILE_NAME;

    const bool src_exists = host::path_exists(src);
    if (!src_exists) {
        host::write_line(SRC_MISSING_WARNING);
    }
    if (!host::path_exists(dest)) {
        host::write_line(DEST_MISSING_WARNING);
    }
    // Without a replacement there is nothing to install; refreshing the backup now would only
    // risk the one copy of the game's original.
    if (!src_exists) {
        throw std::runtime_error(src + ": " + REPLACEMENT_MISSING_REASON);
    }
    // The game already holds the replacement (an earlier run installed it): the backup holds the
    // original and must stay.
    if (!host::files_hold_same_bytes(dest, src)) {
        host::copy_file_contents(dest, backup);
    }
    host::copy_file_contents(src, dest);
}
