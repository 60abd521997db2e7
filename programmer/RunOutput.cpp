#include "RunOutput.h"

#include <unistd.h>

namespace programmer {

StreamOutput::StreamOutput(std::FILE* out) : m_out(out), m_tty(::isatty(fileno(out)) != 0) {}

void StreamOutput::endProgress() {
    if (m_progressShown && m_tty) {
        std::fputc('\n', m_out);
    }
    m_progressShown = false;
}

void StreamOutput::line(const QString& text) {
    endProgress();
    std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
}

void StreamOutput::progress(const QString& text, int percent) {
    if (m_tty) {
        std::fprintf(m_out, "\r%s", text.toLocal8Bit().constData());
        std::fflush(m_out);
        m_progressShown = true;
    } else if (percent / 10 != m_lastTenth) {
        m_lastTenth = percent / 10;
        std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
        std::fflush(m_out);
    }
}

void StreamOutput::beforeMessage() {
    endProgress();
}

}  // namespace programmer
