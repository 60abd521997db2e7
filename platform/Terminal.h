#pragma once

#include <QString>
#include <cstdio>

namespace platform {

// Whether out is a terminal that shows the redraws of a line in place, drawn by
// writeTerminal(): a terminal on Linux, a console on Windows. A file or a pipe is written line
// by line.
bool isRedrawTerminal(std::FILE* out);

// Writes text to out (standard output or standard error) and flushes it. On Linux in the
// locale's encoding. On Windows a console is written through its wide calls, which show every
// character whatever the console's code page, in cmd and in PowerShell alike; a file or a pipe
// gets UTF-8. False when the write failed, with errno set where the system says why.
bool writeText(std::FILE* out, const QString& text);

// Writes text as writeText() does to a terminal that isRedrawTerminal() named, with the
// redraws it holds shown in place: carriage return, ESC [nA (up n lines) and ESC [2K (the line
// cleared). A terminal on Linux takes them as they are. A Windows console is moved and cleared
// through the console's own calls, which every console has (one without virtual-terminal
// processing, an older Windows or Wine, would show the sequences' characters).
bool writeTerminal(std::FILE* out, const QString& text);

}  // namespace platform
