#include "Terminal.h"

#include <io.h>
#include <windows.h>

#include <QByteArray>
#include <algorithm>
#include <string>

namespace platform {

namespace {

// The console behind out, or nothing for a file, a pipe or no handle at all.
HANDLE consoleOf(std::FILE* out, DWORD* mode) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, mode)) {
        return nullptr;
    }
    return handle;
}

// Older consoles refuse one long write; the text goes in pieces of this many characters.
constexpr DWORD kConsolePiece = 8192;

}  // namespace

bool isRedrawTerminal(std::FILE* out) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        return true;
    }
    return ::SetConsoleMode(
               handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool writeText(std::FILE* out, const QString& text) {
    DWORD mode = 0;
    const HANDLE console = consoleOf(out, &mode);
    if (!console) {
        const QByteArray bytes = text.toUtf8();
        const auto size = static_cast<std::size_t>(bytes.size());
        return std::fwrite(bytes.constData(), 1, size, out) == size && std::fflush(out) == 0;
    }
    // What the stream still holds goes first.
    if (std::fflush(out) != 0) {
        return false;
    }
    const std::wstring wide = text.toStdWString();
    std::size_t done = 0;
    while (done < wide.size()) {
        const DWORD piece =
            static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, kConsolePiece));
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + done, piece, &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace platform
