#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <functional>

namespace keypanel {

// Breaks text into rows no wider than maxWidth, as the radio's display lines are drawn:
// rows break at spaces, the spaces at a break are not drawn, and a word wider than a whole
// row is broken where the row is full. Runs of spaces inside a row are kept, since the
// radio lays out its display with them. width() measures a piece of text.
QStringList wrapAtSpaces(const QString& text, int maxWidth,
                         const std::function<int(const QString&)>& width);

// One display line of the panel: a label of fixed size that draws its text in rows wrapped
// at spaces within its width, top-left, and cuts off the rows that do not fit. The text is
// shown as it stands, never as markup. Assistive technology reads the rows on show as the
// line's description, its name saying which line it is.
class DisplayLine : public QLabel {
    Q_OBJECT
public:
    explicit DisplayLine(const QString& text, QWidget* parent = nullptr);

    // Shows the text as the radio sent it.
    void showText(const QString& text);

    // The rows as drawn in the label's current size and font.
    QStringList visibleRows() const;
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The display font: "Courier" at a 13-pixel character height, or the nearest fixed-pitch
// face where there is no Courier.
QFont displayFont();

}  // namespace keypanel
