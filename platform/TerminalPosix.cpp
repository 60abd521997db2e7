/*
 * Both writers share one path through stdio, so redraw sequences reach the terminal as ordinary
 * bytes.
 */
#include "Terminal.h"

#include <unistd.h>

#include <QByteArray>

namespace platform {

bool isRedrawTerminal(std::FILE* out) {
    return ::isatty(fileno(out)) != 0;
}

bool writeText(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    const auto size = static_cast<std::size_t>(bytes.size());
    // Empty text succeeds when the flush does: 0 of 0 bytes written.
    return std::fwrite(bytes.constData(), 1, size, out) == size && std::fflush(out) == 0;
}

bool writeTerminal(std::FILE* out, const QString& text) {
    return writeText(out, text);
}

}  // namespace platform
