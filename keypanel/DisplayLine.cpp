#include "DisplayLine.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace keypanel {

QStringList wrapAtSpaces(const QString& text, int maxWidth,
                         const std::function<int(const QString&)>& width) {
    const auto isSpace = [&text](int i) { return text.at(i) == QLatin1Char(' '); };
    QStringList rows;
    const int n = text.size();
    int pos = 0;
    while (pos < n) {
        // The longest run from pos that fits in a row (at least one character, so a row
        // narrower than a character still makes progress).
        int end = pos + 1;
        while (end < n && width(text.mid(pos, end + 1 - pos)) <= maxWidth) {
            ++end;
        }
        if (end < n && !isSpace(end)) {
            // The row ends inside a word: break at the last space before it, if any.
            const int space = text.lastIndexOf(QLatin1Char(' '), end - 1);
            if (space > pos) {
                end = space;
            }
        }
        int last = end;
        while (last > pos && isSpace(last - 1)) {
            --last;
        }
        rows << text.mid(pos, last - pos);
        pos = end;
        while (pos < n && isSpace(pos)) {
            ++pos;
        }
    }
    while (!rows.isEmpty() && rows.last().isEmpty()) {
        rows.removeLast();
    }
    return rows;
}

QFont displayFont() {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace"),
                          QStringLiteral("DejaVu Sans Mono")});
    }
    return font;
}

DisplayLine::DisplayLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAccessibleDescription(visibleRows().join(QLatin1Char('\n')));
}

void DisplayLine::showText(const QString& text) {
    setText(text);
    // The rows a sighted user sees, not the padding the radio sends to fill its buffer.
    setAccessibleDescription(visibleRows().join(QLatin1Char('\n')));
}

// Rows follow each other at the character height, as on the radio's own display, so that two
// rows fill the first line's box.
int DisplayLine::rowHeight() const {
    const int pixels = QFontInfo(font()).pixelSize();
    return qMax(1, pixels > 0 ? pixels : QFontMetrics(font()).height());
}

QStringList DisplayLine::visibleRows() const {
    const QFontMetrics fm(font());
    const QRect box = contentsRect();
    const QStringList rows = wrapAtSpaces(
        text(), box.width(), [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    // A row is drawn when at least half of it shows; the last may be clipped at the bottom.
    const int lineHeight = rowHeight();
    const int shown = qMax(1, (box.height() + lineHeight / 2) / lineHeight);
    return rows.mid(0, qMin<qsizetype>(rows.size(), shown));
}

void DisplayLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setClipRect(contentsRect());
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QFontMetrics fm(font());
    int y = contentsRect().top() + fm.ascent();
    for (const QString& row : visibleRows()) {
        p.drawText(contentsRect().left(), y, row);
        y += rowHeight();
    }
}

}  // namespace keypanel
