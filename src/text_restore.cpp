#include "text_restore.hpp"

#include <stdexcept>

#include "install_record.hpp"
#include "text_swap.hpp"

namespace {

const char* const NO_BACKUP_REASON = "沒有備份檔，沒有東西可以還原";
const char* const GAME_UPDATED_REASON =
    "遊戲的檔案既不是備份，也不是這個工具裝過的翻譯：遊戲更新過它，放回比較舊的備份可能讓遊戲出錯，"
    "所以沒有還原";

}  // namespace

bool restore_the_bin(const host::Place& install_folder, const std::string& program_folder) {
    const host::Place backup{install_folder.machine, program_folder + BACKUP_NAME};
    const host::Place dest = game_file_of(install_folder);
    const host::Place record{install_folder.machine, program_folder + RECORD_NAME};
    if (!host::path_exists(backup)) {
        throw std::runtime_error(backup.path + ": " + NO_BACKUP_REASON);
    }
    if (host::files_hold_same_bytes(dest, backup)) {
        return false;
    }
    if (!is_recorded(read_record(record), dest)) {
        throw std::runtime_error(dest.path + ": " + GAME_UPDATED_REASON);
    }
    host::copy_file_contents(backup, dest);
    return true;
}
