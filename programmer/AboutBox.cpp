/*
 * Lays out the About box at a fixed size and animates the banner in its upper strip. The
 * constructor creates the widgets and connects the timer to bannerTick but leaves it stopped.
 * Showing the box calls startBanner, every tick moves the banner label and wraps it round, and
 * hiding the box calls stopBanner. The label's x coordinate carries the animation's progress from
 * tick to tick, and bannerLeft reports it.
 */
#include "AboutBox.h"

#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "programmer/Fonts.h"
#include "programmer/PictureButton.h"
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
    // Draws the whole frame itself without calling QFrame, whose shape settings therefore play no
    // part.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        const QColor light(Qt::white);
        const QColor dark(0x80, 0x80, 0x80);
        // Draws one bevel as four lines. The order matters at the bottom-left and top-right
        // corners, where the later bottomRight colour covers the first one.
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

// The label becomes a child of parent, which deletes it. Its font has to be set before adjustSize,
// since the final size is measured from the text in that font and replaces the width and height
// given here.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(sansSerifFont(12, true));
    l->setGeometry(left, top, width, height);
    // The label grows with its text rather than cutting it where a font runs wider.
    l->adjustSize();
    l->move(left, top);
    return l;
}

}  // namespace

// The timer is created disabled and gets its handler last, so no tick can arrive before the
// widgets that it moves exist.
AboutBox::AboutBox(const platform::Platform& p, QWidget* parent)
    : QDialog(parent), m_bannerTimer(p.scheduler, kTickMs, false) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About VORLIX Software Programmer"));
    // A dialog border with a system menu (its Close closes the box).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(338, 220);
    setFont(systemFont(15, true));
    // Changing a copy of the current palette keeps the roles not named here; the children inherit
    // the result.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    m_frame = new BevelPanel(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setGeometry(15, 16, 309, 145);

    m_bannerStrip = new QWidget(m_frame);
    m_bannerStrip->setObjectName(QStringLiteral("bannerStrip"));
    // Inside the 309-pixel frame, 2 pixels on each side stay free for the bevel, which leaves 305.
    // As the banner's parent, the strip also clips it at both ends.
    m_bannerStrip->setGeometry(2, 8, 305, 41);

    const QPixmap logo = logoPicture();
    m_banner = new QLabel(m_bannerStrip);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setPixmap(logo);
    // Without a loaded picture the label would take a width of 0 and wrap as soon as x fell below
    // 0; the fixed 177 keeps the full travel.
    m_banner->setGeometry(kBannerHome, 8, logo.isNull() ? kBannerWidth : logo.width(),
                          logo.isNull() ? 30 : logo.height());
    m_banner->setAccessibleName(QStringLiteral("VORLIX logo"));

    m_programIcon = new QLabel(m_frame);
    m_programIcon->setObjectName(QStringLiteral("programIcon"));
    m_programIcon->setGeometry(13, 63, 32, 32);
    m_programIcon->setPixmap(
        iconPicture().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_programIcon->setAccessibleName(QStringLiteral("Program icon"));

    m_productName = makeLabel(m_frame, "productName", QStringLiteral("VORLIX Software Programmer"),
                              60, 63, 171, 13);
    m_version = makeLabel(m_frame, "version", QStringLiteral("Version 1.0"), 60, 82, 65, 13);
    m_copyright =
        makeLabel(m_frame, "copyright",
                  QStringLiteral("Copyright \u00A9 1996 VORLIX Radio Systems"), 13, 109, 283, 13);

    m_okButton = new PictureButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                   QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(125, 180, 81, 28);
    m_okButton->setFont(sansSerifFont(12, true));
    // Enter then works as a click on OK, and accept closes the box.
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_bannerTimer.setOnTick([this] { bannerTick(); });
}

int AboutBox::bannerLeft() const {
    return m_banner->x();
}

void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program counts as opening the box. A restore after a minimise
    // arrives as a spontaneous event and leaves position, focus and banner alone.
    if (!event->spontaneous()) {
        centreOnScreen(*this);
        m_okButton->setFocus();
        startBanner();
    }
}

void AboutBox::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // OK, Enter, Esc and the system menu's Close all end in hiding the box; a minimise does
    // not close it.
    if (!event->spontaneous()) {
        stopBanner();
    }
}

// Called for each opening, so the still time must be set again: the last run left the interval at
// kTickMs. It is set before the timer is enabled, so that the first period is already the long
// one.
void AboutBox::startBanner() {
    m_bannerTimer.setInterval(kStillMs);
    m_bannerTimer.setEnabled(true);
    m_banner->move(kBannerHome, m_banner->y());
}

// The first call ends the still time by switching to the short interval; the later calls set the
// same value again. The first step takes the banner from 64 to 62.
void AboutBox::bannerTick() {
    m_bannerTimer.setInterval(kTickMs);
    int left = m_banner->x() - kStep;
    // At a width of 177, x = -177 still passes and -179 does not. A banner that re-entered at 305
    // therefore takes odd positions down to -177, then starts at 305 again.
    if (left < -m_banner->width()) {
        left = m_bannerStrip->width();
    }
    m_banner->move(left, m_banner->y());
}

// The banner keeps its last position while hidden; startBanner puts it back.
void AboutBox::stopBanner() {
    m_bannerTimer.setEnabled(false);
}

}  // namespace programmer
