#include "OutputStream.h"

#include <cerrno>
#include <cstring>

#include "platform/Terminal.h"

namespace programmer {

OutputStream::OutputStream(std::FILE* out, std::FILE* err)
    : m_out(out), m_err(err), m_terminal(platform::isRedrawTerminal(out)) {}

void OutputStream::write(const QString& text) {
    if (m_failed) {
        return;
    }
    errno = 0;
    if (platform::writeText(m_out, text)) {
        return;
    }
    m_failed = true;
    const int error = errno;
    // Standard error may have gone with it; then nobody is left to tell.
    platform::writeText(m_err, QStringLiteral("radload: Cannot write to standard output: %1; the "
                                              "run goes on, its lines are dropped\n")
                                   .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                                   : QStringLiteral("the stream failed")));
}

}  // namespace programmer
