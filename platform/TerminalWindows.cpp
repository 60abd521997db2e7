#include "Terminal.h"

#include <io.h>
#include <windows.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

// ESC [nA: the cursor n lines up, in its column, no higher than the buffer's top.
bool cursorUp(HANDLE console, int lines) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(console, &info)) {
        return false;
    }
    COORD at = info.dwCursorPosition;
    at.Y = static_cast<SHORT>(at.Y > lines ? at.Y - lines : 0);
    return ::SetConsoleCursorPosition(console, at) != 0;
}

// ESC [2K: the cursor's line blank, the cursor where it is.
bool clearLine(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(console, &info)) {
        return false;
    }
    const COORD start{0, info.dwCursorPosition.Y};
    const auto width = static_cast<DWORD>(info.dwSize.X);
    DWORD done = 0;
    return ::FillConsoleOutputCharacterW(console, L' ', width, start, &done) &&
           ::FillConsoleOutputAttribute(console, info.wAttributes, width, start, &done);
}

// A block redrawn in place: ESC [nA, then n lines that each start with CR ESC [2K and end with
// a line feed, which leave the cursor where it was. Written as one rectangle of the console
// (every console call is a request to the console's host, under Wine a slow one), its lines
// padded with blanks to the buffer's width. False when text holds no such block at from, or it
// does not fit; *end is then untouched.
bool writeBlock(HANDLE console, const QString& text, qsizetype from, int lines, qsizetype* end) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (lines <= 0 || !::GetConsoleScreenBufferInfo(console, &info) ||
        info.dwCursorPosition.X != 0 || info.dwCursorPosition.Y < lines) {
        return false;
    }
    const int width = info.dwSize.X;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(lines));
    for (CHAR_INFO& cell : cells) {
        cell.Char.UnicodeChar = L' ';
        cell.Attributes = info.wAttributes;
    }
    const QString lineStart = QStringLiteral("\r\x1b[2K");
    qsizetype at = from;
    for (int line = 0; line < lines; ++line) {
        if (!QStringView(text).mid(at).startsWith(lineStart)) {
            return false;
        }
        at += lineStart.size();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0) {
            return false;
        }
        const QStringView shown = QStringView(text).mid(at, lineEnd - at);
        if (shown.contains(QLatin1Char('\x1b')) || shown.contains(QLatin1Char('\r'))) {
            return false;
        }
        for (qsizetype c = 0; c < shown.size() && c < width; ++c) {
            cells[static_cast<std::size_t>(line) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(c)]
                .Char.UnicodeChar = static_cast<WCHAR>(shown[c].unicode());
        }
        at = lineEnd + 1;
    }
    SMALL_RECT area{0, static_cast<SHORT>(info.dwCursorPosition.Y - lines),
                    static_cast<SHORT>(width - 1), static_cast<SHORT>(info.dwCursorPosition.Y - 1)};
    if (!::WriteConsoleOutputW(console, cells.data(),
                               COORD{static_cast<SHORT>(width), static_cast<SHORT>(lines)},
                               COORD{0, 0}, &area)) {
        return false;
    }
    // The cursor stays where it was, and the console is told so: a host that draws the
    // console on a terminal of its own (Wine's) otherwise loses track of where its cursor is.
    if (!::SetConsoleCursorPosition(console, info.dwCursorPosition)) {
        return false;
    }
    *end = at;
    return true;
}

}  // namespace

bool isRedrawTerminal(std::FILE* out) {
    DWORD mode = 0;
    return consoleOf(out, &mode) != nullptr;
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

bool writeTerminal(std::FILE* out, const QString& text) {
    DWORD mode = 0;
    const HANDLE console = consoleOf(out, &mode);
    if (!console) {
        return writeText(out, text);
    }
    const qsizetype size = text.size();
    qsizetype from = 0;  // the text not yet written
    for (qsizetype i = 0; i + 2 < size; ++i) {
        if (text[i] != QLatin1Char('\x1b') || text[i + 1] != QLatin1Char('[')) {
            continue;
        }
        qsizetype end = i + 2;
        int count = 0;
        while (end < size && text[end].isDigit() && count < 10'000) {
            count = count * 10 + text[end].digitValue();
            ++end;
        }
        if (end == size ||
            (text[end] != QLatin1Char('A') && !(text[end] == QLatin1Char('K') && count == 2))) {
            continue;  // no sequence drawn here: its characters go as they are
        }
        if (i > from && !writeText(out, text.mid(from, i - from))) {
            return false;
        }
        qsizetype blockEnd = 0;
        if (text[end] == QLatin1Char('A') && writeBlock(console, text, end + 1, count, &blockEnd)) {
            from = blockEnd;
            i = blockEnd - 1;
            continue;
        }
        const bool done = text[end] == QLatin1Char('A') ? cursorUp(console, count > 0 ? count : 1)
                                                        : clearLine(console);
        if (!done) {
            errno = 0;
            return false;
        }
        from = end + 1;
        i = end;
    }
    return from >= size || writeText(out, text.mid(from));
}

}  // namespace platform
