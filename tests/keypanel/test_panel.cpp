// The keypad panel on virtual time against the simulated radio: what goes out on the line and
// when, what the two display lines show, and what the line controls switch.
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

#include "PanelBench.h"
#include "PanelControls.h"
#include "keypanel/DisplayLine.h"
#include "keypanel/KeypadPanel.h"
#include "platform/Dialogs.h"
#include "platform/VirtualScheduler.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"

using platform::ms;
using radiosim::SimulatedDriver;

using namespace kptest;

class TestPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- Start-up ---------------------------------------------------------------------------

    void startUpOpensThePortTheCommandLineNames_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("port");
        QTest::newRow("no argument") << QStringList() << "COM1";
        QTest::newRow("COM2") << QStringList{"COM2"} << "COM2";
        QTest::newRow("lower case com2") << QStringList{"com2"} << "COM1";
        QTest::newRow("COM3") << QStringList{"COM3"} << "COM1";
        QTest::newRow("COM2 and a comma") << QStringList{"COM2,"} << "COM1";
        QTest::newRow("further arguments ignored") << QStringList{"COM2", "COM1"} << "COM2";
        QTest::newRow("quotes are characters") << QStringList{"\"COM2\""} << "COM1";
        QTest::newRow("split at a tab") << QStringList{"COM2\tCOM1"} << "COM2";
        QTest::newRow("leading blanks") << QStringList{" \x01 COM2"} << "COM2";
        QTest::newRow("an empty argument") << QStringList{"", "COM2"} << "COM2";
    }
    void startUpOpensThePortTheCommandLineNames() {
        QFETCH(QStringList, args);
        QFETCH(QString, port);
        Bench b;
        KeypadPanel& panel = b.start(args);
        QCOMPARE(b.calls().value(0), QStringLiteral("openComm %1 512 512").arg(port));
        QCOMPARE(b.calls().value(1), QStringLiteral("buildCommDcb %1:9600,n,8,1").arg(port));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (%1)").arg(port));
        QCOMPARE(panel.portName(), port);
        // The port's status text ("OK", "Error4") is not shown: the only labels are the
        // display and the status line, which names the port.
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            QVERIFY2(qobject_cast<const DisplayLine*>(label) ||
                         label->objectName() == QLatin1String("statusLine"),
                     qPrintable(label->objectName()));
        }
        QCOMPARE(panel.statusLine(), QStringLiteral("Open: %1").arg(port));
        QVERIFY(b.dialogs.entries().empty());
    }

    // "Auto refresh" keeps the margin from the top edge that the groups keep from the bottom
    // one, and stays clear of the display panel below it.
    void autoRefreshSitsBelowTheTopEdge() {
        Bench b;
        const PanelControls ui(b.start());
        QCOMPARE(ui.autoRefresh->geometry(), QRect(32, 4, 122, 14));
        QVERIFY(!ui.autoRefresh->geometry().intersects(ui.display->geometry()));
    }

    void startUpRefreshesAtOnceAndReadsBack300msLater() {
        Bench b;
        KeypadPanel& panel = b.start();
        const PanelControls ui(panel);
        // Opened and set, the receive queue discarded, "D" out; no line switched.
        QCOMPARE(b.calls(), QStringList({"openComm COM1 512 512", "buildCommDcb COM1:9600,n,8,1",
                                         "setCommState 1", "flushComm 1 1", "writeComm 1 44"}));
        QCOMPARE(b.sentTimes(), Times{0});
        QCOMPARE(panel.portStatus(), QStringLiteral("OK"));

        b.clock.advance(299);
        QCOMPARE(ui.displayTop->text(), QStringLiteral("Label2"));
        QCOMPARE(ui.displayBottom->text(), QStringLiteral("Label3"));
        QVERIFY(!panel.sending());  // stopped on the tick at 100 ms
        b.clock.advance(1);
        QCOMPARE(b.readTimes(), Times({300, 300}));
        QCOMPARE(ui.displayTop->text(), shown(b.radioLine(0)));
        QCOMPARE(ui.displayBottom->text(), shown(b.radioLine(1)));
        // Each 28-character line of the radio falls into the two rows of its display line
        // between words, the channel and its frequency together.
        QCOMPARE(ui.displayTop->visibleRows(), QStringList({"VORLIX", "CH 01 438.500"}));
        QCOMPARE(ui.displayBottom->visibleRows(), QStringList({"PWR HI  SQL 3", "KEY -"}));

        b.clock.advance(5000);
        QCOMPARE(b.sentText(), QStringLiteral("D"));
        QVERIFY(b.escapes().isEmpty());
        QCOMPARE(b.radio.keys(), std::string());
        QVERIFY(b.radio.violations().empty());
    }

    // --- Paced transmission -----------------------------------------------------------------

    void keyCommandGoesOutOneCharacterPer100ms() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        b.click(1);
        QCOMPARE(b.calls(), QStringList({"flushComm 1 1", "writeComm 1 31"}));
        b.clock.advance(299);
        QCOMPARE(b.sentText(), QStringLiteral("1qD"));
        QCOMPARE(b.sentTimes(), Times({1000, 1100, 1200}));
        QVERIFY(panel.sending());
        b.clock.advance(1);  // 1300: the tick that meets "@" stops the timer, sending nothing
        QVERIFY(!panel.sending());
        b.clock.advance(2000);
        QCOMPARE(b.sentText(), QStringLiteral("1qD"));

        QCOMPARE(b.radio.keys(), std::string("1"));
        QCOMPARE(b.readTimes(), Times({300, 300, 1300, 1300}));
        QCOMPARE(ui.displayBottom->text(), shown(b.radioLine(1)));
        QVERIFY(ui.displayBottom->text().contains(QStringLiteral("KEY 1")));
    }

    void newCommandReplacesTheRunningOneOnItsTimer() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        b.click(1);
        b.clock.advance(150);
        b.click(2);
        b.clock.advance(1000);
        // The first command's "D" never goes out; the second's "q" follows on the running
        // timer's tick at 1200, 50 ms after its first character.
        QCOMPARE(b.sentText(), QStringLiteral("1q2qD"));
        QCOMPARE(b.sentTimes(), Times({1000, 1100, 1150, 1200, 1300}));
        QCOMPARE(b.radio.keys(), std::string("2"));
        // The pending read-back keeps the first click's time; the second click discarded the
        // reply it would have shown, so it shows nothing.
        QCOMPARE(b.readTimes(), Times({300, 300, 1300, 1300}));
        QCOMPARE(ui.displayTop->text(), kBlank);
        QCOMPARE(ui.displayBottom->text(), kBlank);
    }

    void everyClickDiscardsWhatIsWaiting() {
        Bench b;
        const std::string longReply(70, 'x');
        b.radio.setDisplayText(longReply);
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        // The start-up's read-back took 56 of the 70; the rest waits, and so does stray noise.
        b.radio.say({'N', 'O', 'I', 'S', 'E'}, b.clock.now());
        b.clock.advance(50);
        QCOMPARE(b.sim.receiveQueued(), 14 + 5);

        b.radio.clearDisplayText();
        b.click(5);
        QCOMPARE(b.sim.receiveQueued(), 0);
        b.clock.advance(300);
        QCOMPARE(ui.displayTop->text(), shown(b.radioLine(0)));
        QCOMPARE(ui.displayBottom->text(), shown(b.radioLine(1)));
    }

    // --- Read-back --------------------------------------------------------------------------

    void readBackShowsTheReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<int>("leftOver");

        const QByteArray a28 = "VORLIX      CH 01  438.500  ";
        const QByteArray b28 = "PWR HI  SQL 3       KEY 5   ";
        QTest::newRow("no reply") << QByteArray() << 5 << kBlank << kBlank << 0;
        QTest::newRow("short") << QByteArray("CH 01") << 5 << shown("CH 01") << kBlank << 0;
        QTest::newRow("28") << a28 << 5 << shown(a28) << kBlank << 0;
        QTest::newRow("29") << a28 + "P" << 5 << shown(a28) << shown("P") << 0;
        QTest::newRow("56") << a28 + b28 << 5 << shown(a28) << shown(b28) << 0;
        QTest::newRow("more than 56") << a28 + b28 + "EXTRA" << 5 << shown(a28) << shown(b28) << 5;
        QTest::newRow("NUL ends the text")
            << QByteArray("AB\0CD", 5) << 5 << QStringLiteral("AB") << kBlank << 0;
        QTest::newRow("NUL in the second read")
            << a28 + QByteArray("XY\0Z", 4) << 5 << shown(a28) << QStringLiteral("XY") << 0;
        QTest::newRow("bytes as received")
            << QByteArray("\xB0\x7F<b>&1") << 5 << shown(QString::fromLatin1("\xB0\x7F<b>&1"))
            << kBlank << 0;
        QTest::newRow("too late") << a28 << 400 << kBlank << kBlank << 28;
    }
    void readBackShowsTheReply() {
        QFETCH(QByteArray, reply);
        QFETCH(int, delayMs);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(int, leftOver);
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        b.radio.setDisplayText(std::string(reply.constData(), reply.size()));
        b.radio.setDisplayDelay(ms(delayMs));
        b.click(20);
        b.clock.advance(300);
        QCOMPARE(ui.displayTop->text(), line1);
        QCOMPARE(ui.displayBottom->text(), line2);
        b.clock.advance(200);
        // What came too late or did not fit waits for the next command to discard it.
        QCOMPARE(b.sim.receiveQueued(), leftOver);
        QCOMPARE(b.sentText(), QStringLiteral("D"));
    }

    // --- Auto refresh -----------------------------------------------------------------------

    void autoRefreshSendsOneRefreshASecond() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        QTest::mouseClick(ui.autoRefresh, Qt::LeftButton);
        QVERIFY(ui.autoRefresh->isChecked());
        b.radio.setDisplayText("REFRESHED");
        b.clock.advance(3500);
        QCOMPARE(b.sentText(), QStringLiteral("DDD"));
        QCOMPARE(b.sentTimes(), Times({2000, 3000, 4000}));
        QCOMPARE(b.calls().filter(QStringLiteral("flushComm")).size(), 3);
        QCOMPARE(b.readTimes(), Times({300, 300, 2300, 2300, 3300, 3300, 4300, 4300}));
        QCOMPARE(ui.displayTop->text(), shown("REFRESHED"));

        QTest::mouseClick(ui.autoRefresh, Qt::LeftButton);
        b.clock.advance(3000);
        QCOMPARE(b.sentText(), QStringLiteral("DDD"));
    }

    void autoRefreshSkipsATickWhileAReadBackIsPending() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        ui.autoRefresh->click();  // ticks at 2000, 3000, ...
        b.clock.advance(900);
        b.click(1);  // read-back pending until 2200
        b.clock.advance(1200);
        // Nothing at 2000: a refresh then would have cut the key command short.
        QCOMPARE(b.sentText(), QStringLiteral("1qDD"));
        QCOMPARE(b.sentTimes(), Times({1900, 2000, 2100, 3000}));
        QCOMPARE(b.radio.keys(), std::string("1"));
    }

    void boxCanBeCheckedAtStartThoughPowerOffIsShown() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        QVERIFY(ui.powerOff->isChecked());
        QVERIFY(ui.bootOff->isChecked());
        QVERIFY(ui.autoRefresh->isEnabled());
        QVERIFY(!ui.autoRefresh->isChecked());
        ui.autoRefresh->click();
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), QStringLiteral("D"));
    }

    // --- Line controls ----------------------------------------------------------------------

    void powerOffStopsTheRefreshGreysTheBoxThenSetsDtr() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        b.choose(ui.powerOn);
        QCOMPARE(b.escapes(), QStringList{"escapeCommFunction 1 6"});  // DTR cleared: radio on
        ui.autoRefresh->click();
        QVERIFY(panel.refreshing());

        struct Seen {
            bool checked, enabled, refreshing;
        };
        std::vector<Seen> atDtr;
        b.faults.onCall = [&](const testing::FaultyDriver::Record& call) {
            if (call.text == QLatin1String("escapeCommFunction 1 5")) {
                atDtr.push_back(
                    {ui.autoRefresh->isChecked(), ui.autoRefresh->isEnabled(), panel.refreshing()});
            }
        };
        b.forgetCalls();
        b.choose(ui.powerOff);
        QCOMPARE(b.calls(), QStringList{"escapeCommFunction 1 5"});
        QCOMPARE(atDtr.size(), size_t(1));
        QVERIFY(!atDtr[0].checked);
        QVERIFY(!atDtr[0].enabled);
        QVERIFY(!atDtr[0].refreshing);
        QVERIFY(b.radio.dtrSet());
        b.clock.advance(3000);
        QCOMPARE(b.sentText(), QString());

        // Power on again: the box is usable, but the refresh stays off until it is checked.
        b.choose(ui.powerOn);
        QCOMPARE(b.escapes(), QStringList({"escapeCommFunction 1 5", "escapeCommFunction 1 6"}));
        QVERIFY(ui.autoRefresh->isEnabled());
        QVERIFY(!ui.autoRefresh->isChecked());
        b.clock.advance(3000);
        QCOMPARE(b.sentText(), QString());
        QTest::mouseClick(ui.autoRefresh, Qt::LeftButton);
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), QStringLiteral("D"));
    }

    void onlyANewlySelectedChoiceSwitchesItsLine() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        b.choose(ui.powerOff);  // already selected
        b.choose(ui.bootOff);   // already selected
        QVERIFY(b.escapes().isEmpty());
        b.choose(ui.bootOn);
        b.choose(ui.bootOn);
        QCOMPARE(b.escapes(), QStringList{"escapeCommFunction 1 4"});  // RTS cleared: boot mode on
        QVERIFY(!b.radio.rtsSet());
        b.choose(ui.bootOff);
        QCOMPARE(b.escapes(), QStringList({"escapeCommFunction 1 4", "escapeCommFunction 1 3"}));
        QVERIFY(b.radio.rtsSet());
        QVERIFY(ui.bootOff->isChecked() && !ui.bootOn->isChecked());
        b.choose(ui.powerOn);
        b.choose(ui.powerOn);
        QCOMPARE(b.escapes(), QStringList({"escapeCommFunction 1 4", "escapeCommFunction 1 3",
                                           "escapeCommFunction 1 6"}));
        QVERIFY(!ui.powerOff->isChecked());
    }

    // --- Close ------------------------------------------------------------------------------

    void closingClosesThePortAndSwitchesNothing() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        ui.autoRefresh->click();
        b.click(7);
        panel.close();
        QCOMPARE(b.calls().mid(2), QStringList({"flushComm 1 0", "flushComm 1 1", "closeComm 1"}));
        QCOMPARE(panel.portStatus(), QStringLiteral("OK"));
        QVERIFY(!b.sim.isOpen());
        QVERIFY(!b.radio.dtrSet());
        // Nothing more reaches the line: not the rest of the key, nor a refresh.
        b.forgetCalls();
        b.clock.advance(3000);
        QVERIFY(b.calls().isEmpty());
        QVERIFY(b.dialogs.entries().empty());
    }

    // A panel that goes without being closed (the program told to end) closes its port as
    // its own close does, switching no line.
    void goingWithoutACloseClosesThePort() {
        Bench b;
        b.started();
        b.click(7);
        b.forgetCalls();
        b.panel.reset();
        QCOMPARE(b.calls(), QStringList({"flushComm 1 0", "flushComm 1 1", "closeComm 1"}));
        QVERIFY(!b.sim.isOpen());
        QVERIFY(!b.radio.dtrSet());
        b.clock.advance(3000);
        QCOMPARE(b.calls().size(), 3);
    }

    // --- A port that cannot be opened ------------------------------------------------------

    void portThatCannotBeOpenedLeavesAQuietPanel() {
        Bench b;
        b.faults.fail(testing::FaultyDriver::Call::OpenComm,
                      serial::CommError(serial::CommError::Code::Busy));
        KeypadPanel& panel = b.start();
        const PanelControls ui(panel);
        QVERIFY(b.dialogs.entries().empty());
        QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (COM1)"));
        QCOMPARE(panel.port().commId(), std::int16_t(-2));
        // The start-up's "D" already failed.
        QCOMPARE(panel.portStatus(), QStringLiteral("Error4"));

        b.clock.advance(300);
        QCOMPARE(ui.displayTop->text(), kBlank);
        QCOMPARE(ui.displayBottom->text(), kBlank);

        b.click(5);
        QCOMPARE(panel.portStatus(), QStringLiteral("Error4"));
        b.clock.advance(300);
        QCOMPARE(ui.displayTop->text(), kBlank);
        b.choose(ui.powerOn);
        b.choose(ui.bootOn);
        panel.close();
        QCOMPARE(panel.portStatus(), QStringLiteral("Error5"));

        // Nothing but the failed open ever reached the driver, nor any byte the radio.
        QCOMPARE(b.calls(), QStringList{"openComm COM1 512 512"});
        QVERIFY(b.sim.sentToRadio().empty());
        QVERIFY(b.dialogs.entries().empty());
    }

    void lineSettingsThatFailLeaveThePortInUse_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("build") << int(testing::FaultyDriver::Call::BuildCommDcb) << "Error2"
                               << QStringList{"openComm COM1 512 512",
                                              "buildCommDcb COM1:9600,n,8,1"};
        QTest::newRow("apply") << int(testing::FaultyDriver::Call::SetCommState) << "Error3"
                               << QStringList{"openComm COM1 512 512",
                                              "buildCommDcb COM1:9600,n,8,1", "setCommState 1"};
    }
    void lineSettingsThatFailLeaveThePortInUse() {
        QFETCH(int, call);
        QFETCH(QString, status);
        QFETCH(QStringList, calls);
        Bench b;
        b.faults.fail(static_cast<testing::FaultyDriver::Call>(call));
        // The start-up's send overwrites the status at once, so it is read at the discard
        // that follows the opening, while the window is still being built.
        QString statusAfterOpen;
        b.faults.onCall = [&](const testing::FaultyDriver::Record& c) {
            if (statusAfterOpen.isNull() && c.text == QLatin1String("flushComm 1 1")) {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (const auto* building = qobject_cast<KeypadPanel*>(w)) {
                        statusAfterOpen = building->portStatus();
                    }
                }
            }
        };
        KeypadPanel& panel = b.start();
        const PanelControls ui(panel);
        QCOMPARE(statusAfterOpen, status);
        QCOMPARE(b.calls().mid(0, calls.size()), calls);
        QCOMPARE(b.calls().value(calls.size()), QStringLiteral("flushComm 1 1"));
        b.clock.advance(1000);
        b.click(5);
        b.clock.advance(300);
        QCOMPARE(b.radio.keys(), std::string("5"));
        QCOMPARE(panel.portStatus(), QStringLiteral("OK"));
        QVERIFY(ui.displayTop->text().startsWith(QStringLiteral("VORLIX")));
    }
};

QTEST_MAIN(TestPanel)
#include "test_panel.moc"
