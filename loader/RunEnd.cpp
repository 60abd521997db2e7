#include "RunEnd.h"

#include <QStringList>

namespace loader {

QString minutesAndSeconds(platform::TimeNs t) {
    // Half a second is added before the integer division, so the time rounds to the nearest
    // second: 59.5 s reads "1:00".
    const qint64 s = (t + 500 * platform::kNsPerMs) / (1000 * platform::kNsPerMs);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString printableName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Covers both control ranges and DEL; a tab comes out as \x09. A backslash passes
        // unchanged, so the result is for display, not for turning back into the name.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            out += QStringLiteral("\\x") +
                   QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString RunEnd::summary() const {
    if (outcome == RunOutcome::Done) {
        return QStringLiteral("%1 programmed on %2, %3 %4, %5")
            .arg(printableName(file), printableName(port), QString::number(pagesWritten),
                 pagesWritten == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
                 minutesAndSeconds(elapsed));
    }
    if (outcome == RunOutcome::Cancelled && (message.isEmpty() || message == "Cancelled")) {
        return page < 0 ? QStringLiteral("Cancelled before programming")
                        : QStringLiteral("Cancelled at page %1").arg(page);
    }
    // A message of several lines ("Boot file damaged" and where) reads as one.
    QStringList lines = message.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines) {
        l = l.trimmed();
    }
    const QString said = lines.join(QLatin1Char(' '));
    const QString what =
        outcome == RunOutcome::Cancelled ? QStringLiteral("Cancelled") : QStringLiteral("Stopped");
    return page < 0 ? QStringLiteral("%1 before programming: %2").arg(what, said)
                    : QStringLiteral("%1 at page %2: %3").arg(what).arg(page).arg(said);
}

}  // namespace loader
