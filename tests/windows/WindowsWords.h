#pragma once

// What a Windows technician reads must not speak Linux: the words of Linux that have no use on
// Windows, and a check that a text holds none of them.
#include <QString>
#include <QStringList>
#include <QtTest>

namespace testing {

// The first word of Linux in text, or nothing.
inline QString linuxWordIn(const QString& text) {
    for (const char* word :
         {"/dev/", "dialout", "~/.config", "XDG", "SIGINT", "SIGTERM", "SIGHUP", "sudo"}) {
        if (text.contains(QLatin1String(word))) {
            return QString::fromLatin1(word);
        }
    }
    return {};
}

}  // namespace testing

#define VERIFY_WINDOWS_WORDS(text)                                                                 \
    do {                                                                                           \
        const QString shown_ = (text);                                                             \
        const QString word_ = testing::linuxWordIn(shown_);                                        \
        QVERIFY2(word_.isEmpty(), qPrintable(QStringLiteral("\"%1\" in: %2").arg(word_, shown_))); \
    } while (false)
