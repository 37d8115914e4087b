#include "core/game_layout.hpp"

#include <optional>

#include "formats/name_parts.hpp"

namespace {

const std::string KEPT_BACKUP_START = "OuO_bkup.";
const std::string KEPT_BACKUP_END = ".bin";

}  // namespace

const char* const SUFFIX = "\\Tarnwick\\live\\PatcherData\\PatchableFiles\\GamePlayData";
const char* const FILE_NAME = "\\LocalizedText_en_us.bin";
const char* const BACKUP_NAME = "\\OuO_bkup.bin";
const char* const RECORD_NAME = "\\OuO_installed.txt";
const char* const USER_FOLDER_NAME = "\\ouo-patch";
const char* const ORIGINALS_FOLDER_NAME = "\\originals";
const char* const ORIGINALS_INDEX_NAME = "\\index.txt";

files::Place game_file_of(const files::Place& install_folder) {
    return files::joined(files::joined(install_folder, SUFFIX), FILE_NAME);
}

std::string kept_backup_name(int number) {
    return "\\" + KEPT_BACKUP_START + std::to_string(number) + KEPT_BACKUP_END;
}

std::vector<std::string> kept_backup_names(const std::vector<std::string>& names) {
    return formats::numbered_in_order(names, KEPT_BACKUP_START, KEPT_BACKUP_END);
}
