#include "PathLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace programmer {

PathLabel::PathLabel(const QString& text, int rightMargin, QWidget* parent)
    : QLabel(text, parent), m_rightMargin(rightMargin) {
    // A folder may be named "<b>", and a path is never markup.
    setTextFormat(Qt::PlainText);
    parent->installEventFilter(this);
    fitToParent();
}

QString PathLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void PathLabel::moveEvent(QMoveEvent* event) {
    QLabel::moveEvent(event);
    fitToParent();
}

bool PathLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitToParent();
    }
    return QLabel::eventFilter(watched, event);
}

void PathLabel::fitToParent() {
    resize(qMax(0, parentWidget()->width() - x() - m_rightMargin), sizeHint().height());
}

}  // namespace programmer
