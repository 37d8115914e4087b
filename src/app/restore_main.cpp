// ouo-restore: puts the game's original text back, from the OuO_bkup.bin that ouo-patch saved
// beside itself. It finds the game as ouo-patch does, and keeps the backup.
#include "app/console_lines.hpp"
#include "app/run.hpp"
#include "app/texts.hpp"
#include "core/text_restore.hpp"

namespace {

void restore(Run& run) {
    const files::Place program_folder = run.start();
    const files::Place install_folder = run.find_install_folder();
    const Restored restored = restore_the_bin(install_folder, program_folder, run.user_folder());
    if (restored.was_missing) {
        run.console().write_line(texts::GAME_FILE_WAS_MISSING_NOTICE);
    }
    if (restored.from) {
        run.console().write_line(with_paths(texts::RESTORED_FROM_NOTICE, {*restored.from}));
    }
    if (!restored.kept.empty()) {
        run.console().write_line(with_paths(texts::OLDER_BACKUPS_NOTICE, restored.kept));
    }
    run.console().write_line(restored.how == Restored::PutBack ? texts::RESTORED_COMPLETION
                                                               : texts::ALREADY_RESTORED_NOTICE);
}

}  // namespace

// Like ouo-patch, it takes no arguments.
int main() {
    Run run(Program::Restore);
    return run_and_report(run, [&run] { restore(run); });
}
