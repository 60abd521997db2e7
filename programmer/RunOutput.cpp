#include "RunOutput.h"

namespace programmer {

StreamOutput::StreamOutput(std::FILE* out, std::FILE* err) : m_out(out, err) {}

void StreamOutput::endProgress() {
    if (m_progressShown && m_out.isTerminal()) {
        m_out.write(QStringLiteral("\n"));
    }
    m_progressShown = false;
}

void StreamOutput::line(const QString& text) {
    endProgress();
    m_out.write(text + QLatin1Char('\n'));
}

void StreamOutput::progress(const QString& text, int percent) {
    if (m_out.isTerminal()) {
        m_out.write(QLatin1Char('\r') + text);
        m_progressShown = true;
    } else if (percent / 10 != m_lastTenth) {
        m_lastTenth = percent / 10;
        m_out.write(text + QLatin1Char('\n'));
    }
}

void StreamOutput::beforeMessage() {
    endProgress();
    m_out.drain();
}

}  // namespace programmer
