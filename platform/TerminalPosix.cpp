/*
 * Any terminal counts as able to redraw; a file or pipe does not.
 */
#include "Terminal.h"

#include <unistd.h>

namespace platform {

bool isRedrawTerminal(std::FILE* out) {
    return ::isatty(fileno(out)) != 0;
}

}  // namespace platform
