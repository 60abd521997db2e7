/*
 * Each override adds its own prefix or suffix and hands the text to print, which stores it and
 * writes it out.
 */
#include "StreamDialogs.h"

#include "platform/Terminal.h"

namespace programmer {

void StreamDialogs::print(const char* kind, const QString& text) {
    // Stored before the title, kind and indent are added, but with the period of a report or the "
    // (no)" of a question.
    m_texts << text;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    platform::writeText(m_err, m_title + QStringLiteral(": ") + QString::fromLatin1(kind) + shown +
                                   QLatin1Char('\n'));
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
