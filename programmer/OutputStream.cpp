/*
 * Sends each text to the stream and flushes it at once; the first failure sets m_failed, which
 * turns later calls into no-ops.
 */
#include "OutputStream.h"

#include <cerrno>
#include <cstring>

#include "platform/Terminal.h"

namespace programmer {

OutputStream::OutputStream(std::FILE* out, std::FILE* err)
    : m_out(out), m_err(err), m_terminal(platform::isRedrawTerminal(out)) {}

void OutputStream::write(const QByteArray& text) {
    if (m_failed) {
        return;
    }
    // Cleared so that an older error is not reported as this one; if it is still 0 after a
    // failure, the general wording is used.
    errno = 0;
    const auto size = static_cast<std::size_t>(text.size());
    if (std::fwrite(text.constData(), 1, size, m_out) == size && std::fflush(m_out) == 0) {
        return;
    }
    m_failed = true;
    const int error = errno;
    // Standard error may have gone with it; then nobody is left to tell.
    std::fprintf(m_err,
                 "radload: Cannot write to standard output: %s; the run goes on, its lines are "
                 "dropped\n",
                 error != 0 ? std::strerror(error) : "the stream failed");
    std::fflush(m_err);
}

}  // namespace programmer
