#include "text_swap.hpp"

#include <stdexcept>

#include "install_record.hpp"

const char* const SUFFIX = "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData";
const char* const FILE_NAME = "\\LocalizedText_en_us.bin";
const char* const BACKUP_NAME = "\\OuO_bkup.bin";

namespace {

const char* const SRC_MISSING_WARNING = "SRC DNE";
const char* const DEST_MISSING_WARNING = "DEST DNE";
const char* const REPLACEMENT_MISSING_REASON = "找不到要替換的檔案";

}  // namespace

host::Place game_file_of(const host::Place& install_folder) {
    return {install_folder.machine, install_folder.path + SUFFIX + FILE_NAME};
}

void replace_the_bin(const host::Place& install_folder, const std::string& program_folder) {
    const host::Machine& machine = install_folder.machine;
    const host::Place backup{machine, program_folder + BACKUP_NAME};
    const host::Place src{machine, program_folder + FILE_NAME};
    const host::Place dest = game_file_of(install_folder);
    const host::Place record{machine, program_folder + RECORD_NAME};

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
        throw std::runtime_error(src.path + ": " + REPLACEMENT_MISSING_REASON);
    }
    const std::vector<host::Fingerprint> installed = read_record(record);
    const host::Fingerprint replacement = host::fingerprint_of(src);
    if (!host::files_hold_same_bytes(dest, src) && !is_recorded(installed, dest)) {
        host::copy_file_contents(dest, backup);
    }
    // A run that ended after the install, with the replacement unrecorded, would leave the next
    // run with a translation in the game that it takes for the original.
    add_to_record(installed, replacement, record);
    host::copy_file_contents(src, dest);
}
