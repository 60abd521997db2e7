#pragma once

#include <cstdio>

namespace platform {

// Whether out is a terminal that shows the redraws of a line in place (carriage return and
// ESC [2K), made ready for them. On Windows a console shows them once its virtual-terminal
// processing is on (Windows 10 and later), which this turns on; an older console, a file or a
// pipe is written line by line.
bool isRedrawTerminal(std::FILE* out);

}  // namespace platform
