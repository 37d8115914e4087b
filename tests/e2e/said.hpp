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
    "遊戲的檔案和上次的備份不一樣（多半是遊戲更新了），上次的備份另有一份在：";
const std::string GAME_FILE_WAS_MISSING = "遊戲的檔案本來不見了，已經放回原本的檔案。\n";
const std::string RESTORED_FROM = "遊戲原本的檔案是從這裡取回的：";
const std::string OLDER_BACKUPS =
    "如果遊戲裡的文字還不是原本的英文，原本的檔案可能在工具旁邊更早留下的備份裡：";

// What follows a path, on the path's line where the line fits a console 80 columns wide, else on
// the next.
inline std::string after_path(const std::string& start, const std::string& separator,
                              const std::string& rest) {
    const std::string line = start + separator + rest.substr(0, rest.find('\n'));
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

// Advice after a refused restore.
const std::string KEPT_BACKUPS = "工具旁邊還有更早留下的備份，其中可能有遊戲原本的檔案：";
const std::string GAME_NOT_OURS_ADVICE =
    "遊戲現在的檔案不是翻譯，不用還原；要再裝中文，請執行「安裝中文」。";
const std::string DAMAGED_COPIES_ADVICE = "這些檔案和工具當初存下的不一樣，不能放回遊戲：";
const std::string LAUNCHER_REPAIR =
    "要找回遊戲原本的檔案，請用遊戲啟動器的「修復」或「驗證檔案」功能：\n"
    "Steam：在遊戲上按右鍵 →「內容」→「已安裝的檔案」→「驗證遊戲檔案的完整性」。";
