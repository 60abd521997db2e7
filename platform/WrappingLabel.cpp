/*
 * Breaks the text into rows in one routine, layOut(), which heightForWidth() uses to measure and
 * paintEvent() to draw, so that the height asked of the window fits the rows painted at that
 * width.
 */
#include "WrappingLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace platform {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int WrappingLabel::layOut(QTextLayout& layout, int width) const {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
    // The cast alone would drop a fraction and could cut the last row: a sum of 45.5 gives 46, not
    // 45.
    return static_cast<int>(std::ceil(y));
}

// Margins come off the width before the rows are broken and go back onto the height: with 4 on
// each side, a width of 200 gives rows of 192 and 8 more in height.
int WrappingLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QTextLayout layout;
    return layOut(layout, width - m.left() - m.right()) + m.top() + m.bottom();
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {0, fontMetrics().height() + m.top() + m.bottom()};
}

QSize WrappingLabel::sizeHint() const {
    return minimumSizeHint();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    QTextLayout layout;
    layOut(layout, area.width());
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    layout.draw(&p, area.topLeft());
}

}  // namespace platform
