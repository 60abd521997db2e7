#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

namespace programmer {

// One line of text that keeps its whole text but draws, in whatever width it has now, as much
// as fits, with an ellipsis where the rest is cut: at the end, or in the middle where both ends
// matter (a path's start and its file's name). It never asks for the width of its whole text,
// so a long line never widens its window; assistive technology and the tool tip have the
// whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // The text as drawn in the label's width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};

}  // namespace programmer
