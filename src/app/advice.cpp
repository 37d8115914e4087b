#include "app/advice.hpp"

#include "app/texts.hpp"
#include "os/errors.hpp"

namespace {

using files::Step;
using os::ErrorKind;

std::string in_use_advice(FileOf file) {
    return file == FileOf::Game ? texts::FILE_IN_USE_ADVICE : texts::TOOL_FILE_IN_USE_ADVICE;
}

std::string windows_advice(ErrorKind kind, Step step, bool elevated, Program program, FileOf file) {
    if (kind == ErrorKind::InUse) {
        return in_use_advice(file);
    }
    if (step == Step::ReadOnly) {
        return texts::WINDOWS_READ_ONLY_FILE_ADVICE;
    }
    // By the replace, opening the file for writing and deleting has proven the rights: what
    // refuses it now is a handle that takes no part in sharing (a watcher, an indexer, a launcher
    // that looks at the file), which holds it as surely as the game does.
    if (kind == ErrorKind::AccessDenied && (step == Step::Replace || step == Step::Durable)) {
        return in_use_advice(file);
    }
    const bool writes_into_folder =
        step == Step::OpenTarget || step == Step::Create || step == Step::KeepAside;
    if (kind == ErrorKind::AccessDenied && writes_into_folder && !elevated) {
        return program == Program::Patch ? texts::PATCH_RUN_AS_ADMINISTRATOR_ADVICE
                                         : texts::RESTORE_RUN_AS_ADMINISTRATOR_ADVICE;
    }
    // Controlled folder access answers "not found" (2, at times 3) for a new file in a folder that
    // is there: the lock's file in the program's folder, or a write's new file beside a file that
    // the run has just found.
    if (kind == ErrorKind::NotFound && (step == Step::Create || step == Step::Lock)) {
        return program == Program::Patch ? texts::PATCH_SECURITY_PROGRAM_ADVICE
                                         : texts::RESTORE_SECURITY_PROGRAM_ADVICE;
    }
    return "";
}

std::string linux_advice(ErrorKind kind, Step step) {
    if (kind == ErrorKind::AccessDenied && step == Step::OpenTarget) {
        return texts::LINUX_READ_ONLY_FILE_ADVICE;
    }
    if (kind == ErrorKind::AccessDenied &&
        (step == Step::Create || step == Step::Replace || step == Step::KeepAside)) {
        return texts::FOLDER_NOT_WRITABLE_ADVICE;
    }
    return "";
}

}  // namespace

std::string advice_for(os::System system, os::ErrorKind kind, files::Step step, bool elevated,
                       Program program, FileOf file) {
    // A medium that takes no writes: no right of any user changes that. The tool can be moved;
    // the game cannot.
    if (kind == ErrorKind::WriteProtected) {
        return file == FileOf::Tool ? texts::WRITE_PROTECTED_ADVICE
                                    : texts::GAME_WRITE_PROTECTED_ADVICE;
    }
    return system == os::System::Windows ? windows_advice(kind, step, elevated, program, file)
                                         : linux_advice(kind, step);
}
