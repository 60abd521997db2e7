/*
 * Draws a push button in layers: the style's bevel, the picture, the caption, then the focus
 * frame. captionRect gives the space right of the picture, and captionFont shrinks the font until
 * the caption fits there; paintEvent uses both.
 */
#include "PictureButton.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace programmer {

namespace {

constexpr int kPictureLeft = 2;
// Room kept on each side of the caption for the button's frame.
constexpr int kCaptionInset = 2;
// Below this a caption is no longer read at a glance; it is cut instead.
constexpr int kSmallestCaptionPixels = 9;

}  // namespace

PictureButton::PictureButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent) {}

// With a picture 16 wide in a button 71 wide, the caption gets x 18 and width 53.
QRect PictureButton::captionRect() const {
    const int left = kPictureLeft + iconSize().width();
    return QRect(left, 0, width() - left, height());
}

QFont PictureButton::captionFont() const {
    QFont f = font();
    const int room = captionRect().width() - 2 * kCaptionInset;
    // QFontInfo gives the size in use even for a font set in points, where QFont's own pixel size
    // is -1.
    int pixels = QFontInfo(f).pixelSize();
    // Measured as it is drawn, so the mnemonic's "&" takes no room.
    while (pixels > kSmallestCaptionPixels &&
           QFontMetrics(f).size(Qt::TextShowMnemonic, text()).width() > room) {
        f.setPixelSize(--pixels);
    }
    return f;
}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Emptied so that the style draws neither; both are placed by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    const QSize is = iconSize();
    const QRect iconRect(kPictureLeft, (height() - is.height()) / 2, is.width(), is.height());
    icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect textRect = captionRect();
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(captionFont());
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect.adjusted(2, 4, -4, -4);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace programmer
