/*
 * Refits the label's width whenever it moves or its parent is resized, which an event filter on
 * the parent reports.
 */
#include "PathLabel.h"

#include <QEvent>

namespace programmer {

PathLabel::PathLabel(const QString& text, int rightMargin, QWidget* parent)
    : ElidedLabel(parent, Qt::ElideMiddle), m_rightMargin(rightMargin) {
    setText(text);
    // The parent must not be null.
    parent->installEventFilter(this);
    fitToParent();
}

void PathLabel::moveEvent(QMoveEvent* event) {
    ElidedLabel::moveEvent(event);
    fitToParent();
}

bool PathLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitToParent();
    }
    return ElidedLabel::eventFilter(watched, event);
}

void PathLabel::fitToParent() {
    // Parent 400 wide, x 20, margin 10: width 370. A negative result becomes 0.
    resize(qMax(0, parentWidget()->width() - x() - m_rightMargin), sizeHint().height());
}

}  // namespace programmer
