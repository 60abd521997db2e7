#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

class QTextLayout;

namespace platform {

// A label that shows its whole text in rows as wide as the label, broken at word boundaries,
// and inside a word that is wider than a row (a long device path) where the row is full.
// heightForWidth() is the height of those rows, so its window can make room for every one of
// them. It never asks for the width of its text: a long text makes it taller, never its
// window wider. The text is shown as it stands, never as markup; assistive technology reads
// it as any label's.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One row's height at the least, as wide as the space it is given.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in rows of the given width; the height of the rows.
    int layOut(QTextLayout& layout, int width) const;
};

}  // namespace platform
