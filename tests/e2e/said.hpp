// What the programs say, as the end-to-end cases expect it on standard output (with "\n" line
// breaks; SandboxTest::lines gives them in the host's own).
#pragma once

#include <string>

#include "formats/console_width.hpp"

const std::string ASK =
    "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下\n"
    "C:\\Program Files (x86)\\Quorlan Games\n"
    "\n\n在下面輸入Quorlan Games路徑\n";
const std::string REFUSE = "\n\n\n不行不行再來\n";
const std::string DONE = "完成嘍OuO\n";
const std::string RESTORED = "還原完成嘍OuO\n";
const std::string ALREADY_RESTORED = "遊戲的檔案已經和備份一樣，不用還原OuO\n";
const std::string WAITING = "這個資料夾裡有另一個 ouo-patch 或 ouo-restore 正在執行，等它結束…\n";
const std::string USER_WAITING = "另一個資料夾裡的 ouo-patch 或 ouo-restore 正在執行，等它結束…\n";
const std::string BACKUP_KEPT =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），上次的備份改名留在：";
const std::string BACKUP_IN_USERS_FOLDER =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），上次的備份另存在：";
const std::string GAME_FILE_WAS_MISSING = "遊戲的檔案本來不見了，已經放回原本的檔案。\n";
const std::string RESTORED_FROM = "遊戲原本的檔案是從這裡取回的：";
const std::string REPLACED_NOT_YET_ON_DISK = "遊戲的檔案已經換好了，但可能還沒完全寫進磁碟：\n";
const std::string OLDER_BACKUPS =
    "遊戲裡如果還不是原本的英文，原本的檔案可能在工具旁邊更早的備份裡：";

// What follows a path, on the path's line where the line fits a console 80 columns wide, else on
// the next.
inline std::string after_path(const std::string& start, const std::string& separator,
                              const std::string& rest) {
    const std::string line =
        start.substr(start.rfind('\n') + 1) + separator + rest.substr(0, rest.find('\n'));
    return formats::columns_of(line) < 80 ? start + separator + rest : start + "\n" + rest;
}

// The report of a failure, without its advice.
inline std::string report(const std::string& path, const std::string& reason) {
    return after_path("錯誤：" + path, ": ", reason);
}

const std::string GAME_NOT_OURS =
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），所以沒有還原：\n"
    "放回比較舊的備份可能讓遊戲出錯";
const std::string DAMAGED_COPIES = "工具留著的原本檔案都損壞了，所以沒有還原，遊戲的檔案維持原樣";

// What follows the error where the game's file was missing (DEST DNE): the folder the search found
// holds no game, or the typed one must be the Quorlan Games folder itself.
const std::string FOUND_FOLDER_WITHOUT_GAME =
    "工具找到的 Quorlan Games 資料夾裡沒有遊戲，可能是解除安裝後留下的。\n"
    "請把它改名或刪除，再執行一次：工具會找別的地方，或請你輸入遊戲的資料夾。\n"
    "工具找到的資料夾：";
const std::string TYPED_FOLDER_WITHOUT_GAME =
    "輸入的資料夾裡沒有遊戲：請確認輸入的是 Quorlan Games 資料夾本身，\n"
    "例如 C:\\Program Files (x86)\\Quorlan Games，\n"
    "不是它裡面或上一層的資料夾。";

// The missing replacement, and what lies beside the tool instead.
const std::string REPLACEMENT_MISSING = "工具旁邊沒有翻譯檔 LocalizedText_en_us.bin";
const std::string REPLACEMENT_MISSING_ADVICE =
    "請把翻譯檔放在工具旁邊（同一個資料夾），\n"
    "檔名要一字不差是 LocalizedText_en_us.bin，再執行一次。";
const std::string NEAR_MISS_RENAME =
    "工具旁邊有名字很像的檔案，請改名為 LocalizedText_en_us.bin 再執行一次\n"
    "（在檔案總管的「檢視」裡打開「副檔名」，才看得到完整的檔名）：";
const std::string NEAR_MISS_ARCHIVE =
    "翻譯檔還在這個壓縮檔裡，請先把它解壓縮到工具旁邊，再執行一次：";
const std::string NEAR_MISS_FOLDER =
    "翻譯檔在這個資料夾裡，請把裡面的 LocalizedText_en_us.bin 移到工具旁邊，\n"
    "再執行一次：";
const std::string REPLACEMENT_IS_FOLDER =
    "工具旁邊的 LocalizedText_en_us.bin 是資料夾\n"
    "（可能是「解壓縮全部」建立的）：請把它裡面的 LocalizedText_en_us.bin\n"
    "移到工具旁邊、取代這個資料夾，再執行一次。";
const std::string SAME_FILE_ADVICE =
    "工具被放在遊戲的資料夾裡了：\n"
    "請把工具和翻譯檔移到遊戲以外的資料夾，再執行一次。";

// Advice after a refused restore.
const std::string KEPT_BACKUPS = "工具旁邊還有更早留下的備份，其中可能有遊戲原本的檔案：";
const std::string GAME_NOT_OURS_ADVICE =
    "遊戲現在的檔案不是翻譯，不用還原；要再裝中文，請執行「安裝中文」。";
const std::string DAMAGED_COPIES_ADVICE = "這些檔案和工具當初存下的不一樣，不能放回遊戲：";
const std::string LAUNCHER_REPAIR =
    "要找回遊戲原本的檔案，請用遊戲啟動器的「修復」或「驗證檔案」功能。\n"
    "如果遊戲是從 Steam 安裝的：在遊戲上按右鍵 →「內容」→「已安裝的檔案」\n"
    "→「驗證遊戲檔案的完整性」。Steam Deck 的遊戲模式裡：\n"
    "遊戲頁面的齒輪圖示 →「內容」→「已安裝的檔案」。";
