/*
 * Turns message boxes into text on an error stream, so a run without windows never waits for an
 * answer; each override adds its prefix or ending and leaves the rest to print().
 */
#include "StreamDialogs.h"

namespace programmer {

void StreamDialogs::print(const char* kind, const QString& text) {
    // Kept as passed in; only the printed copy has its continuation lines indented by four spaces.
    m_texts << text;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    std::fprintf(m_err, "%s: %s%s\n", m_title.toLocal8Bit().constData(), kind,
                 shown.toLocal8Bit().constData());
    std::fflush(m_err);
}

void StreamDialogs::errorBox(const QString& text) {
    print("error: ", text);
}
void StreamDialogs::showMessage(const QString& text) {
    print("", text);
}
void StreamDialogs::reportError(const QString& text) {
    print("error: ", text + QLatin1Char('.'));
}
bool StreamDialogs::confirm(const QString& text) {
    print("", text + QStringLiteral(" (no)"));
    return false;
}

}  // namespace programmer
