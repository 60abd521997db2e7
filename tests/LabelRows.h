#pragma once

// How tall a label's text is when it wraps: what a test of a line that must be read whole
// compares the label's own height with.
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>

namespace testing {

// The height of the rows the label's text needs at its width, broken at word boundaries and
// inside a word only where a row is full.
inline qreal rowsHeight(const QLabel& line) {
    QTextLayout layout(line.text(), line.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(line.contentsRect().width());
        height += row.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace testing
