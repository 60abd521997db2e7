// On Windows every text the programs show or print names Windows things: the help pages as
// the Windows RADLOAD shows them, both programs' --help, the command line's errors, what a
// port that does not open is called, KEYPANEL's status line and the names of what stops a
// run. Run under Wine with the Windows build; test_wine_programs reads the same of the whole
// programs (--help, a missing device, a wrong command line).
#include <QFile>
#include <QtTest>

#include "keypanel/PanelWords.h"
#include "platform/HelpFile.h"
#include "platform/SignalWatcher.h"
#include "programmer/CommandLine.h"
#include "serial/NoPermissionText.h"
#include "serial/PortDevices.h"
#include "tests/keypanel/PanelBench.h"
#include "tests/windows/WindowsWords.h"

class TestWindowsWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every page of the help file as this RADLOAD shows it; the pages of its own are there.
    void helpPages() {
        QFile f(QStringLiteral(VORLIX_SOURCE_DIR "/programmer/radload.hlp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString error;
        const auto file =
            platform::parseHelpFile(QString::fromUtf8(f.readAll()), "radload.hlp", &error);
        QVERIFY2(file, qPrintable(error));
        QVERIFY(file->byName("install"));
        QString pages;
        for (const platform::HelpTopic& topic : file->topics) {
            const QString html = platform::helpTopicHtml(*file, topic);
            VERIFY_WINDOWS_WORDS(html);
            pages += html;
        }
        for (const char* windows : {"Device Manager", "PowerShell",
                                    "%APPDATA%\\VORLIX\\RADLOAD.INI", "Ctrl-Break", "149"}) {
            QVERIFY2(pages.contains(QLatin1String(windows)), windows);
        }
    }

    void usage() {
        VERIFY_WINDOWS_WORDS(programmer::radloadUsage());
        VERIFY_WINDOWS_WORDS(QString::fromUtf8(keypanel::PanelWords::usage()));
        VERIFY_WINDOWS_WORDS(QString::fromUtf8(keypanel::PanelWords::deviceNeeded()));
        for (const char* windows :
             {"COM7", "\\\\.\\COM12", "Device Manager", "Ctrl-C", "Ctrl-Break", "console window",
              "logoff", "130", "149", "143", "129"}) {
            QVERIFY2(programmer::radloadUsage().contains(QLatin1String(windows)), windows);
        }
    }

    void commandLineErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("a port that is none")
            << QStringList{"--program", "X.OBJ", "--port", "ttyUSB0"};
        QTest::newRow("COMPORT") << QStringList{"--program", "X.OBJ", "--port", "COMPORT"};
        QTest::newRow("a port twice")
            << QStringList{"--program", "X.OBJ", "--port", "COM7", "--port", "com7"};
        QTest::newRow("--port without --program") << QStringList{"--port", "COM7"};
        QTest::newRow("an unknown argument") << QStringList{"--bogus"};
        QTest::newRow("a bench's trace without %p") << QStringList{
            "--program", "X.OBJ", "--port", "COM1", "--port", "COM2", "--trace", "t.txt"};
        QTest::newRow("--list-ports with a run") << QStringList{"--list-ports", "--program", "X"};
    }
    void commandLineErrors() {
        QFETCH(QStringList, args);
        const QString error = programmer::parseCommandLine(args).error;
        QVERIFY(!error.isEmpty());
        VERIFY_WINDOWS_WORDS(error);
    }

    // Why a port did not open, for each way it can fail, as RADLOAD and KEYPANEL say it.
    void portMessages() {
        using Code = serial::CommError::Code;
        const serial::PortDevices ports;
        const serial::PortDevice com1 = *ports.find(QStringLiteral("COM1"));
        const serial::PortDevice com7{QStringLiteral("COM1"), QStringLiteral("COM7"),
                                      serial::DeviceSource::CommandLine};
        for (Code code : {Code::None, Code::NotFound, Code::Busy, Code::Denied, Code::Gone,
                          Code::Unsupported, Code::Other}) {
            VERIFY_WINDOWS_WORDS(serial::PortDevices::openFailureText(com1, code));
            VERIFY_WINDOWS_WORDS(serial::PortDevices::openFailureText(com7, code));
        }
        VERIFY_WINDOWS_WORDS(serial::noPermissionText(QStringLiteral("\\\\.\\COM1 (COM1)"),
                                                      QStringLiteral("\\\\.\\COM1")));
        for (int stop : platform::SignalWatcher::programStops()) {
            VERIFY_WINDOWS_WORDS(platform::SignalWatcher::name(stop));
        }
    }

    // KEYPANEL's status line for every way its port fares, and for a device that goes away.
    void panelStatusLine() {
        using Code = serial::CommError::Code;
        for (Code code : {Code::None, Code::NotFound, Code::Busy, Code::Denied, Code::Gone,
                          Code::Unsupported, Code::Other}) {
            kptest::Bench b;
            if (code != Code::None) {
                b.faults.fail(testing::FaultyDriver::Call::OpenComm, serial::CommError(code));
            }
            VERIFY_WINDOWS_WORDS(b.start().statusLine());
        }
        kptest::Bench b;
        kptest::KeypadPanel& panel = b.started();
        b.faults.failRead(serial::CommError(Code::Gone), 0);
        b.click(5);
        b.clock.advance(1000);
        QVERIFY(panel.statusLine().startsWith(QLatin1String("Gone: ")));
        VERIFY_WINDOWS_WORDS(panel.statusLine());
    }
};

QTEST_MAIN(TestWindowsWords)
#include "test_windows_words.moc"
