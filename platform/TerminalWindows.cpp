/*
 * Reads the mode of the console behind out and, where escape processing is still off, turns it on
 * while keeping the mode's other bits.
 */
#include "Terminal.h"

#include <io.h>
#include <windows.h>

namespace platform {

bool isRedrawTerminal(std::FILE* out) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
    DWORD mode = 0;
    // GetConsoleMode fails on a file or a pipe, which tells them from a console.
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        return true;
    }
    return ::SetConsoleMode(
               handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace platform
