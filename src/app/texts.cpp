#include "app/texts.hpp"

namespace texts {

const char* const NOT_FOUND_NOTICE = "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下";
const char* const EXAMPLE_PATH = "C:\\Program Files (x86)\\Quorlan Games";
const char* const PROMPT = "\n\n在下面輸入Quorlan Games路徑";
const char* const REFUSAL = "\n\n\n不行不行再來";
const char* const COMPLETION = "完成嘍OuO";
const char* const RESTORED_COMPLETION = "還原完成嘍OuO";
const char* const ALREADY_RESTORED_NOTICE = "遊戲的檔案已經和備份一樣，不用還原OuO";
const char* const SRC_MISSING_WARNING = "SRC DNE";
const char* const DEST_MISSING_WARNING = "DEST DNE";
const char* const WAITING_NOTICE =
    "這個資料夾裡有另一個 ouo-patch 或 ouo-restore 正在執行，等它結束…";
const char* const USER_WAITING_NOTICE =
    "另一個資料夾裡的 ouo-patch 或 ouo-restore 正在執行，等它結束…";
// Where the run could not lock its own folder, the other run may be from this folder or another.
const char* const ANOTHER_RUN_WAITING_NOTICE =
    "另一個 ouo-patch 或 ouo-restore 正在執行，等它結束…";
// Each followed by where the old backup is now, on its line where it fits.
const char* const BACKUP_KEPT_NOTICE =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），上次的備份改名留在：";
const char* const BACKUP_IN_USERS_FOLDER_NOTICE =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），上次的備份另存在：";
const char* const DAMAGED_BACKUP_KEPT_NOTICE =
    "舊的 OuO_bkup.bin 不是工具存過的原本檔案（可能損壞了），已經重新備份，\n"
    "舊的改名留在：";
// Followed by the copy of the original that the restore put back, on its line where it fits.
const char* const RESTORED_FROM_NOTICE = "遊戲原本的檔案是從這裡取回的：";
const char* const GAME_FILE_WAS_MISSING_NOTICE = "遊戲的檔案本來不見了，已經放回原本的檔案。";
// After a restore of OuO_bkup.bin, followed by the older backups kept beside it.
const char* const OLDER_BACKUPS_NOTICE =
    "遊戲裡如果還不是原本的英文，原本的檔案可能在工具旁邊更早的備份裡：";

const char* const ERROR_PREFIX = "錯誤：";
const char* const STANDARD_INPUT = "標準輸入";
const char* const OWN_FILE = "這個程式自己的檔案";
const char* const ERROR_CODE = "錯誤碼 ";
const char* const FOLDER_REASON = "這是資料夾，不是檔案";
const char* const SAME_FILE_REASON = "來源與目標是同一個檔案";
const char* const INPUT_ENDED_REASON = "輸入已結束";
const char* const ENDED_EARLY_REASON = "檔案比它的大小短，讀到一半就沒有了";
const char* const GREW_REASON = "檔案在複製的時候變大了";
const char* const CHANGED_REASON = "檔案在複製的時候被改了";
const char* const STILL_LOCKED_REASON = "另一個執行中的 ouo-patch 或 ouo-restore 一直沒有結束";
const char* const REPLACEMENT_MISSING_REASON = "工具旁邊沒有翻譯檔 LocalizedText_en_us.bin";
const char* const NO_BACKUP_REASON = "沒有備份檔，沒有東西可以還原";
const char* const BACKUP_IS_TRANSLATION_REASON =
    "這個備份是這個工具裝過的翻譯，不是遊戲原本的檔案，所以沒有還原";
const char* const GAME_NOT_OURS_REASON =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），所以沒有還原：\n"
    "放回比較舊的備份可能讓遊戲出錯";
const char* const NOTHING_TO_UNDO_REASON = "遊戲的檔案不是這個工具裝過的翻譯，沒有東西要還原";
const char* const DAMAGED_COPIES_REASON =
    "工具留著的原本檔案都損壞了，所以沒有還原，遊戲的檔案維持原樣";
const char* const TWO_GAMES_REASON =
    "這個翻譯也裝在別份遊戲上，分不出哪個原本檔案是這份遊戲的，所以沒有還原";
// Followed by the library's own words in brackets.
const char* const UNEXPECTED_REASON = "程式遇到意料之外的問題";

const char* const PATCH_RUN_AS_ADMINISTRATOR_ADVICE =
    "這個資料夾要有系統管理員權限才能寫入：請在「安裝中文.cmd」\n"
    "（或 ouo-patch.exe）上按右鍵，選「以系統管理員身分執行」。";
const char* const RESTORE_RUN_AS_ADMINISTRATOR_ADVICE =
    "這個資料夾要有系統管理員權限才能寫入：請在「還原英文.cmd」\n"
    "（或 ouo-restore.exe）上按右鍵，選「以系統管理員身分執行」。";
const char* const WINDOWS_READ_ONLY_FILE_ADVICE =
    "這個檔案是唯讀的：請在檔案上按右鍵，選「內容」，\n"
    "取消勾選「唯讀」後再執行一次。";
const char* const FILE_IN_USE_ADVICE =
    "遊戲或它的啟動器正開著這個檔案：請先把它們完全關閉，再執行一次。";
// A file beside the tool, or in the user's folder of the tool, is no file of the game's.
const char* const TOOL_FILE_IN_USE_ADVICE =
    "另一個程式正開著這個檔案（例如解壓縮程式、文字編輯器或防毒軟體）：\n"
    "請先把它關閉，再執行一次。";
const char* const PATCH_SECURITY_PROGRAM_ADVICE =
    "資料夾在，卻不能在裡面建立新檔案：防毒軟體或安全性軟體可能擋住了寫入，\n"
    "例如 Windows 安全性的「受控資料夾存取權」\n"
    "（「病毒與威脅防護」→「管理勒索軟體防護」）。\n"
    "請在它的設定裡允許 ouo-patch.exe，再執行一次。";
const char* const RESTORE_SECURITY_PROGRAM_ADVICE =
    "資料夾在，卻不能在裡面建立新檔案：防毒軟體或安全性軟體可能擋住了寫入，\n"
    "例如 Windows 安全性的「受控資料夾存取權」\n"
    "（「病毒與威脅防護」→「管理勒索軟體防護」）。\n"
    "請在它的設定裡允許 ouo-restore.exe，再執行一次。";
const char* const WRITE_PROTECTED_ADVICE =
    "這個磁碟不能寫入（例如開著防寫開關的記憶卡或隨身碟、光碟）：\n"
    "請把工具和它旁邊的檔案複製到可以寫入的資料夾，再執行一次。";
// The game's drive: moving the tool would not help.
const char* const GAME_WRITE_PROTECTED_ADVICE =
    "遊戲所在的磁碟不能寫入（例如開著防寫開關的記憶卡或隨身碟）：\n"
    "請先讓它可以寫入，再執行一次。";
const char* const LINUX_READ_ONLY_FILE_ADVICE =
    "這個檔案是唯讀的：請先讓目前的使用者可以寫入它（例如 chmod u+w），\n"
    "再執行一次。";
const char* const FOLDER_NOT_WRITABLE_ADVICE =
    "目前的使用者不能寫入這個資料夾：\n"
    "請先取得它的寫入權限，或改由它的擁有者執行。";
// Each followed by paths, one a line.
const char* const KEPT_BACKUPS_ADVICE = "工具旁邊還有更早留下的備份，其中可能有遊戲原本的檔案：";
const char* const DAMAGED_COPIES_ADVICE = "這些檔案和工具當初存下的不一樣，不能放回遊戲：";
const char* const TWO_GAMES_ADVICE =
    "原本的檔案是下面其中一個。確認是哪一個之後，\n"
    "請手動把它複製到遊戲的資料夾，改名為 LocalizedText_en_us.bin：";
const char* const GAME_NOT_OURS_ADVICE =
    "遊戲現在的檔案不是翻譯，不用還原；要再裝中文，請執行「安裝中文」。";
const char* const LAUNCHER_REPAIR_ADVICE =
    "要找回遊戲原本的檔案，請用遊戲啟動器的「修復」或「驗證檔案」功能。\n"
    "如果遊戲是從 Steam 安裝的：在遊戲上按右鍵 →「內容」→「已安裝的檔案」\n"
    "→「驗證遊戲檔案的完整性」。Steam Deck 的遊戲模式裡：\n"
    "遊戲頁面的齒輪圖示 →「內容」→「已安裝的檔案」。";
// After the missing replacement's report: where to put it, or what lies beside the tool instead,
// each followed by its paths.
const char* const REPLACEMENT_MISSING_ADVICE =
    "請把翻譯檔放在工具旁邊（同一個資料夾），\n"
    "檔名要一字不差是 LocalizedText_en_us.bin，再執行一次。";
const char* const NEAR_MISS_RENAME_ADVICE =
    "工具旁邊有名字很像的檔案，請改名為 LocalizedText_en_us.bin 再執行一次\n"
    "（在檔案總管的「檢視」裡打開「副檔名」，才看得到完整的檔名）：";
const char* const NEAR_MISS_ARCHIVE_ADVICE =
    "翻譯檔還在這個壓縮檔裡，請先把它解壓縮到工具旁邊，再執行一次：";
const char* const NEAR_MISS_FOLDER_ADVICE =
    "翻譯檔在這個資料夾裡，請把裡面的 LocalizedText_en_us.bin 移到工具旁邊，\n"
    "再執行一次：";
// After "this is a folder, not a file", and "source and target are one file".
const char* const REPLACEMENT_IS_FOLDER_ADVICE =
    "工具旁邊的 LocalizedText_en_us.bin 是資料夾\n"
    "（可能是「解壓縮全部」建立的）：請把它裡面的 LocalizedText_en_us.bin\n"
    "移到工具旁邊、取代這個資料夾，再執行一次。";
const char* const FOLDER_ADVICE =
    "這裡應該是檔案，卻是資料夾：請把這個資料夾改名或移走，再執行一次。";
const char* const SAME_FILE_ADVICE =
    "工具被放在遊戲的資料夾裡了：\n"
    "請把工具和翻譯檔移到遊戲以外的資料夾，再執行一次。";
// A copy of the original that another program wrote while the restore put it into the game.
const char* const CHANGED_ADVICE =
    "另一個程式在還原時寫了這個檔案，所以沒有還原，遊戲的檔案維持原樣。\n"
    "請先把那個程式關閉，再執行一次。";
// After DEST DNE: the folder the search found holds no game (followed by it), or the typed one.
const char* const FOUND_FOLDER_WITHOUT_GAME_ADVICE =
    "工具找到的 Quorlan Games 資料夾裡沒有遊戲，可能是解除安裝後留下的。\n"
    "請把它改名或刪除，再執行一次：工具會找別的地方，或請你輸入遊戲的資料夾。\n"
    "工具找到的資料夾：";
const char* const TYPED_FOLDER_WITHOUT_GAME_ADVICE =
    "輸入的資料夾裡沒有遊戲：請確認輸入的是 Quorlan Games 資料夾本身，\n"
    "例如 C:\\Program Files (x86)\\Quorlan Games，\n"
    "不是它裡面或上一層的資料夾。";
// A flush that failed after the game's file took its new bytes.
const char* const DURABLE_IN_PLACE_ADVICE =
    "遊戲的檔案已經換好了，但可能還沒完全寫進磁碟：\n"
    "如果電腦在這之後當機或斷電，請重新開機後再執行一次。";

}  // namespace texts
