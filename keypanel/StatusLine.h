#pragma once

#include <QLabel>
#include <QString>

class QTextLayout;

namespace keypanel {

// The panel's status line: a label that shows its whole text in rows as wide as the label,
// broken at word boundaries, and inside a word that is wider than a row (a long device path)
// where the row is full. heightForWidth() is the height of those rows, so the panel can make
// room for every one of them. The text is shown as it stands, never as markup; assistive
// technology reads it as any label's.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in rows of the given width; the height of the rows.
    int layOut(QTextLayout& layout, int width) const;
};

}  // namespace keypanel
