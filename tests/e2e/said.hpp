// What the programs say, as the end-to-end cases expect it on standard output (with "\n" line
// breaks; SandboxTest::lines gives them in the host's own).
#pragma once

#include <string>

const std::string ASK =
    "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下\n"
    "C:\\Program Files (x86)\\Quorlan Games\n"
    "\n\n在下面輸入Quorlan Games路徑\n";
const std::string REFUSE = "\n\n\n不行不行再來\n";
const std::string DONE = "完成嘍OuO\n";
const std::string RESTORED = "還原完成嘍OuO\n";
const std::string ALREADY_RESTORED = "遊戲的檔案已經和備份一樣，不用還原OuO\n";
const std::string WAITING = "這個資料夾裡有另一個 ouo-patch 或 ouo-restore 正在執行，等它結束…\n";
