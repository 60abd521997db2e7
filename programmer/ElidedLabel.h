#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

namespace programmer {

// One line of text that keeps its whole text but draws, in whatever width its layout gives
// it, as much as fits, ending in an ellipsis when it does not. A long line never widens its
// window; assistive technology and the tool tip have the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn in the label's width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace programmer
