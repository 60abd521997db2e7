/*
 * Recomputes the label's width from its right edge and its place whenever either changes; a label
 * starting beyond that edge gets width 0.
 */
#include "PathLabel.h"

namespace programmer {

PathLabel::PathLabel(const QString& text, QWidget* parent) : ElidedLabel(parent, Qt::ElideMiddle) {
    setText(text);
    fit();
}

void PathLabel::setRightEdge(int x) {
    m_rightEdge = x;
    fit();
}

void PathLabel::moveEvent(QMoveEvent* event) {
    ElidedLabel::moveEvent(event);
    fit();
}

void PathLabel::fit() {
    resize(qMax(0, m_rightEdge - x()), sizeHint().height());
}

}  // namespace programmer
