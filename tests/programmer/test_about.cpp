#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "MainRig.h"
#include "platform/Dialogs.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/AboutBox.h"

using programmer::AboutBox;
using shelltest::click;
using shelltest::find;

namespace {
struct AboutRig {
    // The order of these members matters: each is handed to a later one, and members are built top
    // to bottom and destroyed in reverse, so the box goes before the platform and scheduler it
    // uses.
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    platform::Platform platform{scheduler, dialogs};
    AboutBox box{platform};

    // Runs n ticks of the banner after the 2-second pause (tick k comes at 2000 + k - 1 ms).
    void ticks(int n) { scheduler.advance(n); }
};
}  // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout() {
        AboutRig r;
        AboutBox& b = r.box;
        auto* ok = find<QPushButton>(b, "okButton");
        QCOMPARE(b.windowTitle(), QString("About VORLIX Software Programmer"));
        QCOMPARE(b.size(), QSize(338, 220));
        QVERIFY(b.windowFlags() & Qt::WindowSystemMenuHint);
        // Geometry is relative to the parent widget. The strip fits the frame with 2 pixels left
        // on each side: 2 + 305 + 2 = 309.
        QCOMPARE(find<QFrame>(b, "frame")->geometry(), QRect(15, 16, 309, 145));
        QCOMPARE(find<QWidget>(b, "bannerStrip")->geometry(), QRect(2, 8, 305, 41));
        QCOMPARE(find<QLabel>(b, "banner")->geometry(), QRect(64, 8, 177, 30));
        QCOMPARE(find<QLabel>(b, "banner")->pixmap().size(), QSize(177, 30));
        QCOMPARE(find<QLabel>(b, "programIcon")->geometry(), QRect(13, 63, 32, 32));
        QCOMPARE(find<QLabel>(b, "productName")->text(), QString("VORLIX Software Programmer"));
        QCOMPARE(find<QLabel>(b, "version")->text(), QString("Version 1.0"));
        QVERIFY(!find<QLabel>(b, "copyright")->text().isEmpty());
        QCOMPARE(ok->text(), QString("OK"));
        QCOMPARE(ok->geometry(), QRect(125, 180, 81, 28));
        QVERIFY(ok->isDefault());
        QVERIFY(!b.bannerTimer().enabled());
        b.show();
        // focusWidget() answers for this window alone, so the check does not need the box to be
        // the active window.
        QCOMPARE(b.focusWidget(), static_cast<QWidget*>(ok));
    }

    // Shown, the banner is drawn whole at its place, pixel for pixel the logo, inside the
    // strip and the frame, whatever the fonts of the labels around it; and whole again where
    // the scroll brings it back fully inside the strip.
    void bannerIsDrawnWhole() {
        AboutRig r;
        r.box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r.box));
        auto* strip = find<QWidget>(r.box, "bannerStrip");
        auto* banner = find<QLabel>(r.box, "banner");
        const QImage logo = banner->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(logo.size(), QSize(177, 30));
        auto drawnWhole = [&] {
            const QRect place(banner->pos(), logo.size());
            if (!strip->rect().contains(place)) {
                return QStringLiteral("the banner at %1 is not inside the strip").arg(place.x());
            }
            const QRect inBox(strip->mapTo(&r.box, place.topLeft()), logo.size());
            if (!r.box.rect().contains(inBox) ||
                !find<QWidget>(r.box, "frame")->geometry().contains(inBox)) {
                return QStringLiteral("the banner at %1 is outside the box").arg(place.x());
            }
            const QImage shown = r.box.grab(inBox).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected = logo.scaled(shown.size());
            return shown == expected
                       ? QString()
                       : QStringLiteral("the banner at %1 is drawn otherwise").arg(place.x());
        };
        QCOMPARE(r.box.bannerLeft(), 64);
        QCOMPARE(drawnWhole(), QString());
        r.scheduler.advance(2000 + 31);  // 32 ticks: the left edge at 0
        QCOMPARE(r.box.bannerLeft(), 0);
        QCOMPARE(drawnWhole(), QString());
    }

    // Still for 2 s, then 2 pixels a tick; the 121st tick wraps to 305 instead of -178,
    // later wraps come every 242 ticks, at the tick that would reach -179.
    void bannerScrollsAndWraps() {
        AboutRig r;
        r.box.show();
        QCOMPARE(r.box.bannerLeft(), 64);
        r.scheduler.advance(1999);
        QCOMPARE(r.box.bannerLeft(), 64);
        r.scheduler.advance(1);  // tick 1
        QCOMPARE(r.box.bannerLeft(), 62);
        QCOMPARE(r.box.bannerTimer().interval(), 1);
        // 120 ticks of 2 pixels from 64 give 64 - 240 = -176, the last position before the first
        // wrap.
        r.ticks(119);  // tick 120
        QCOMPARE(r.box.bannerLeft(), -176);
        r.ticks(1);  // tick 121
        QCOMPARE(r.box.bannerLeft(), 305);
        // From 305, 241 ticks give 305 - 482 = -177. The banner is 177 wide, so it has just left
        // the strip and this position is still allowed; 305 is the strip's width, just outside its
        // right edge.
        r.ticks(241);  // tick 362
        QCOMPARE(r.box.bannerLeft(), -177);
        r.ticks(1);  // tick 363
        QCOMPARE(r.box.bannerLeft(), 305);
        r.ticks(242);  // tick 605
        QCOMPARE(r.box.bannerLeft(), 305);
        r.ticks(1);
        QCOMPARE(r.box.bannerLeft(), 303);
    }

    // Every way of closing stops the banner; the next showing starts it afresh.
    void closingStopsAndReopeningRestarts_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK clicked") << "click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("system menu Close") << "close";
        QTest::newRow("Esc") << "esc";
    }
    void closingStopsAndReopeningRestarts() {
        QFETCH(QString, how);
        AboutRig r;
        r.box.show();
        // Tick 50 comes at 2000 + 50 - 1 = 2049 ms.
        r.scheduler.advance(2000 + 49);  // half-way: 50 ticks
        QCOMPARE(r.box.bannerLeft(), 64 - 100);
        auto* ok = find<QPushButton>(r.box, "okButton");
        if (how == "click") {
            click(ok);
        } else if (how == "enter") {
            QTest::keyClick(ok, Qt::Key_Return);
        } else if (how == "esc") {
            QTest::keyClick(&r.box, Qt::Key_Escape);
        } else {
            r.box.close();
        }
        QVERIFY(!r.box.isVisible());
        QVERIFY(!r.box.bannerTimer().enabled());
        // Long enough for a new pause and 3000 ticks, so a timer still running would have moved
        // the banner from -36.
        r.scheduler.advance(5000);
        QCOMPARE(r.box.bannerLeft(), -36);

        r.box.show();
        QCOMPARE(r.box.bannerLeft(), 64);
        // The full pause applies again after reopening; a leftover tick from the first showing
        // would move the banner early.
        r.scheduler.advance(1999);
        QCOMPARE(r.box.bannerLeft(), 64);
        r.scheduler.advance(1);
        QCOMPARE(r.box.bannerLeft(), 62);
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
