#pragma once

#include <QString>

#include "programmer/ElidedLabel.h"

namespace programmer {

// A file's path on one line of a window laid out by hand. Where the line is too short for the
// path it is cut in the middle, so that the start of the path and the file's name both stay
// in sight. Its text stays the whole path: that is what assistive technology reads, and the
// window puts it in the tool tip. The label's right edge keeps its distance from the right
// edge of the window's client area, so it follows the window's width.
class PathLabel : public ElidedLabel {
    Q_OBJECT
public:
    PathLabel(const QString& text, int rightMargin, QWidget* parent);

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToParent();

    int m_rightMargin;
};

}  // namespace programmer
