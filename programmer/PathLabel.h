#pragma once

#include <QString>

#include "programmer/ElidedLabel.h"

namespace programmer {

// A file's path on one line of a window laid out by hand. Where the line is too short for the
// path it is cut in the middle, so that the start of the path and the file's name both stay
// in sight. Its text stays the whole path: that is what assistive technology reads, and the
// window puts it in the tool tip. The window sets where the line ends (before a picture, say);
// the label's width follows from there and from its place.
class PathLabel : public ElidedLabel {
    Q_OBJECT
public:
    PathLabel(const QString& text, QWidget* parent);

    // The label ends at x (in its parent's coordinates), whatever its text.
    void setRightEdge(int x);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void fit();

    int m_rightEdge = 0;
};

}  // namespace programmer
