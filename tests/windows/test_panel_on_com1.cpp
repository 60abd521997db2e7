// KEYPANEL's panel on the Windows comm driver, on COM1 as Windows opens it (\\.\COM1). Run
// under Wine by test_wine_programs, with COM1 of its prefix leading to the pseudo-terminal of
// a vorlix-sim; on its own it finds no radio and fails. Two keys reach the radio and the
// display it sends back shows them.
#include <QToolButton>
#include <QtTest>

#include "keypanel/KeypadPanel.h"
#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "serial/Win32CommDriver.h"
#include "tests/keypanel/PanelControls.h"

using kptest::KeypadPanel;
using kptest::PanelControls;

class TestPanelOnCom1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysReachTheRadioAndItsDisplayComesBack() {
        constexpr int kDeadlineMs = 20000;
        platform::RecordingDialogs dialogs(QStringLiteral("Remote"));
        platform::QtScheduler scheduler(&dialogs);
        serial::Win32CommDriver driver(scheduler);
        const platform::Platform platform{scheduler, dialogs};
        KeypadPanel panel(platform, driver, {});
        panel.show();
        const PanelControls ui(panel);
        QCOMPARE(panel.portStatus(), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.displayTop->text().startsWith(QLatin1String("VORLIX")),
                                 kDeadlineMs);
        QTest::mouseClick(panel.key(5), Qt::LeftButton);
        ui.autoRefresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(ui.displayBottom->text().contains(QLatin1String("KEY 5")),
                                 kDeadlineMs);
        QTest::mouseClick(panel.key(12), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ui.displayTop->text().contains(QLatin1String("CH 02")),
                                 kDeadlineMs);
        panel.close();
        QCOMPARE(panel.portStatus(), QStringLiteral("OK"));
        QVERIFY(dialogs.entries().empty());
    }
};

QTEST_MAIN(TestPanelOnCom1)
#include "test_panel_on_com1.moc"
