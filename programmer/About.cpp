/*
 * Builds the fixed-size About box and runs its moving banner. The constructor lays out the widgets
 * and gives the stopped timer its handler; showing the box leads to FormShow, which places the
 * banner and starts the timer, and hiding it leads to FormClose, which stops the timer. In
 * between, each tick shifts Image1 inside Panel2. The label's own x is the banner's position, with
 * no second copy to keep in step.
 */
#include "About.h"

#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "programmer/Fonts.h"
#include "programmer/Resources.h"

namespace programmer {

namespace {

constexpr int kStillMs = 2000;
constexpr int kTickMs = 1;
constexpr int kStep = 2;
constexpr int kBannerHome = 64;
constexpr int kBannerWidth = 177;  // the bitmap's width, also when it could not be loaded

const QColor kSilver(0xC0, 0xC0, 0xC0);

// A panel with a lowered outer and a raised inner bevel, one pixel each.
class BevelPanel : public QFrame {
public:
    explicit BevelPanel(QWidget* parent) : QFrame(parent) {}

protected:
    // QFrame's own painting is not called, so a frame shape set on the panel would not show.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        const QColor light(Qt::white);
        const QColor dark(0x80, 0x80, 0x80);
        // The bottom and right lines are drawn last, so the two corners they share with the left
        // and top lines take the bottomRight colour.
        auto edge = [&](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
            p.setPen(topLeft);
            p.drawLine(box.topLeft(), box.topRight());
            p.drawLine(box.topLeft(), box.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(box.bottomLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomRight());
        };
        edge(r, dark, light);                         // outer, lowered
        edge(r.adjusted(1, 1, -1, -1), light, dark);  // inner, raised
    }
};

// An OK button with its picture 2 pixels from the left edge and the caption centred in the
// space beside it.
class PictureButton : public QPushButton {
public:
    PictureButton(const QIcon& icon, const QString& text, QWidget* parent)
        : QPushButton(icon, text, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // With text and icon taken out of the option, the style draws the bare button only. Left
        // in the option, they could be drawn a second time, at the style's own positions.
        opt.text.clear();
        opt.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, opt);
        const QSize is = iconSize();
        const QRect iconRect(2, (height() - is.height()) / 2, is.width(), is.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // QRect::right() is the last pixel inside, hence the + 1. On an 81 by 28 button with a
        // 16-pixel icon, the icon covers x 2 to 17 and the caption is centred in x 18 to 80.
        const QRect textRect(iconRect.right() + 1, 0, width() - iconRect.right() - 1, height());
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = textRect.adjusted(2, 4, -4, -4);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

// The width and height passed in hold only until adjustSize, which measures the text in the font
// set just before it; left and top are the values that last.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(SansSerifFont(12, true));
    l->setGeometry(left, top, width, height);
    // The label grows with its text rather than cutting it where a font runs wider.
    l->adjustSize();
    l->move(left, top);
    return l;
}

}  // namespace

// Timer1 starts disabled, so building the box schedules nothing. The widgets belong to their Qt
// parents and go with the box. Timer1 is a member, so it is destroyed before them and cancels its
// pending tick while Image1 still exists.
TAboutBox::TAboutBox(const platform::Platform& p, QWidget* parent)
    : QDialog(parent), Timer1(p.scheduler, kTickMs, false) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About VORLIX Software Programmer"));
    // A dialog border with a system menu (its Close closes the box).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(338, 220);
    setFont(SystemFont(15, true));
    // The child widgets inherit these colours, which is how PictureButton comes to paint its
    // caption in black.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(15, 16, 309, 145);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The strip is 305 wide because the bevel takes 2 pixels on either side of the 309-pixel
    // panel; the moving banner therefore never covers the bevel.
    Panel2->setGeometry(2, 8, 305, 41);

    const QPixmap logo = LogoPicture();
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logo);
    // A null pixmap has width 0, so the fallback of 177 by 30 keeps the banner's travel and its
    // wrap point independent of whether the picture loaded.
    Image1->setGeometry(kBannerHome, 8, logo.isNull() ? kBannerWidth : logo.width(),
                        logo.isNull() ? 30 : logo.height());

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(13, 63, 32, 32);
    ProgramIcon->setPixmap(
        IconPicture().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("VORLIX Software Programmer"), 60,
                            63, 171, 13);
    Version = MakeLabel(Panel1, "Version", QStringLiteral("Version 1.0"), 60, 82, 65, 13);
    Copyright =
        MakeLabel(Panel1, "Copyright", QStringLiteral("Copyright \u00A9 1996 VORLIX Radio Systems"),
                  13, 109, 283, 13);

    OKButton = new PictureButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                 QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(125, 180, 81, 28);
    OKButton->setFont(SansSerifFont(12, true));
    // Makes Enter press OK, which hides the box through accept and so stops the timer.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Timer1.setOnTick([this] { Timer1Timer(); });
}

int TAboutBox::BannerLeft() const {
    return Image1->x();
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, such as a restore after a minimise; it
    // must not move the box or send the banner back to its start.
    if (!event->spontaneous()) {
        CentreOnScreen(*this);
        OKButton->setFocus();
        FormShow();
    }
}

void TAboutBox::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // OK, Enter, Esc and the system menu's Close all end in hiding the box; a minimise does
    // not close it.
    if (!event->spontaneous()) {
        FormClose();
    }
}

// The interval is set while the timer is still off, so it is only recorded, and enabling then
// starts one full period of 2000 ms. This also replaces the 1 ms left over from an earlier
// showing.
void TAboutBox::FormShow() {
    Timer1.setInterval(kStillMs);
    Timer1.setEnabled(true);
    Image1->move(kBannerHome, Image1->y());
}

// By the time this runs, StepTimer has already started another period with the old interval. On
// the first tick the new interval replaces that 2000 ms period with one of 1 ms; on later ticks
// the value is unchanged and the running period is left alone.
void TAboutBox::Timer1Timer() {
    Timer1.setInterval(kTickMs);
    int left = Image1->x() - kStep;
    // The banner wraps only when wholly out of sight. With a width of 177 it goes from 64 down to
    // -176; the next step gives -178, so it restarts at 305, just beyond the strip's right edge.
    if (left < -Image1->width()) {
        left = Panel2->width();
    }
    Image1->move(left, Image1->y());
}

// Disabling cancels the pending tick, so the banner rests where it is until the next FormShow.
void TAboutBox::FormClose() {
    Timer1.setEnabled(false);
}

}  // namespace programmer
