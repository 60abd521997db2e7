#pragma once

#include <QString>
#include <cstdio>

namespace platform {

// Whether out is a terminal that shows the redraws of a line in place (carriage return and
// ESC [2K), made ready for them. On Windows a console shows them once its virtual-terminal
// processing is on (Windows 10 and later), which this turns on; an older console, a file or a
// pipe is written line by line.
bool isRedrawTerminal(std::FILE* out);

// Writes text to out (standard output or standard error) and flushes it. On Linux in the
// locale's encoding. On Windows a console is written through its wide calls, which show every
// character whatever the console's code page, in cmd and in PowerShell alike; a file or a pipe
// gets UTF-8. False when the write failed, with errno set where the system says why.
bool writeText(std::FILE* out, const QString& text);

}  // namespace platform
