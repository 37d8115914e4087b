// The Windows layer's test seam: the tests link it in place of the Win32 file calls that the
// programs make directly (src/os/windows/win32_calls.hpp), and can make those calls fail, end
// early, write short or hang on purpose, and see their order. It stands where an interposing
// library stands on Linux, which Windows has no easy equivalent of.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace seam {

enum class Fault {
    Fail,        // the call fails with the given error
    EndEarly,    // ReadFile reads nothing, as at the end of the file
    ShortWrite,  // WriteFile writes half of what it is given, and says so
};

// For tests: the calls are counted from 1 after this call, and those from the `first`th on,
// `count` of them, meet the fault. With `only`, only the calls of the Win32 function of that name
// count; with `about` too, only those of them whose logged detail holds it. Every call from now on
// is logged.
void inject(unsigned long first, unsigned long count, Fault fault, DWORD error = 0,
            const char* only = nullptr, const char* about = nullptr);

// For tests: calls of the Win32 function of that name wait, as on a share whose host is gone,
// until their thread's synchronous I/O is cancelled; nullptr for none.
void inject_hang(const char* call);

// How many calls were counted since inject; the name of the one that met the fault ("" for none),
// and what it was given; how many hung calls a cancel has ended.
unsigned long calls_counted();
std::string faulted_call();
std::string faulted_detail();
unsigned long hangs_ended();

// The calls since inject, in order, one line each: the function's name, a blank, then what it
// was given, "|" between two things: paths (for a handle, the path it was opened with),
// CreateFileW's disposition and MoveFileExW's flags in hexadecimal.
std::vector<std::string> call_log();

}  // namespace seam
