#pragma once

#include <QFont>
#include <QPushButton>
#include <QRect>

namespace programmer {

// A push button drawn as the program's picture buttons are: the picture 2 pixels from the
// left edge and the caption centred in the space beside it. A caption too wide for that space
// in the button's font is drawn in a smaller size of the same face, so it is never cut at the
// button's edges (the buttons keep their sizes whatever face the machine has).
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QIcon& icon, const QString& text, QWidget* parent);

    // Where the caption is drawn, and in which font.
    QRect captionRect() const;
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace programmer
