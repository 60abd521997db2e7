// Options, Serial Devices on a fixed list of devices: what it lists, what each port name
// opens and why, and what OK, Enter, Cancel and Esc leave in the settings file.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include "FixedDeviceList.h"
#include "MainRig.h"
#include "platform/RecordingDialogs.h"
#include "programmer/SerialDevicesDialog.h"
#include "serial/PortDevices.h"

using programmer::SerialDevicesDialog;
using shelltest::click;
using shelltest::find;
using shelltest::FixedDeviceList;
using shelltest::MainRig;
using shelltest::readFile;
using shelltest::writeFile;

namespace {

const serial::SerialDeviceInfo kAdapter{
    "/dev/ttyUSB0", "USB-Serial Controller", "Maker", "A1B2", 0x067b, 0x2303};
const serial::SerialDeviceInfo kBuiltIn{
    shelltest::defaultDevice(1), "ttyS0", {}, {}, std::nullopt, std::nullopt};

// The dialog on its own, on a settings file in a folder of its own.
struct DialogRig {
    QTemporaryDir dir;
    QString iniPath = dir.filePath("config/RADLOAD.INI");
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    FixedDeviceList list;
    serial::PortDevices ports{iniPath};
    SerialDevicesDialog dialog{dialogs, ports, list};

    DialogRig() {
        list.found = {kAdapter, kBuiltIn};
        for (const QString& name : serial::PortDevices::portNames()) {
            qunsetenv(serial::PortDevices::environmentVariable(name).toLatin1().constData());
        }
    }
    ~DialogRig() { qunsetenv("VORLIX_COM3"); }

    QComboBox* choice(int port) const {
        return find<QComboBox>(dialog, qPrintable(QStringLiteral("com%1Device").arg(port)));
    }
    QString source(int port) const {
        return find<QLabel>(dialog, qPrintable(QStringLiteral("com%1Source").arg(port)))->text();
    }
    QTreeWidget* table() const { return find<QTreeWidget>(dialog, "deviceTable"); }
    // The table's rows, each as its columns joined by "|".
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < table()->topLevelItemCount(); ++i) {
            QStringList columns;
            for (int c = 0; c < table()->columnCount(); ++c) {
                columns << table()->topLevelItem(i)->text(c);
            }
            out << columns.join('|');
        }
        return out;
    }
    void type(int port, const QString& text) {
        QLineEdit* edit = choice(port)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

}  // namespace

class TestDevicesDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every device of the list with what the system says of it, and for each port name the
    // device it opens now and why; a device that has gone is shown as missing.
    void showsTheDevicesAndWhatEachNameOpens() {
        DialogRig r;
        const QString pty = r.dir.filePath("pts-7");
        QVERIFY(writeFile(pty, ""));
        qputenv("VORLIX_COM3", pty.toLocal8Bit());
        QVERIFY(writeFile(r.iniPath,
                          "[Devices]\nCOM2=/dev/ttyUSB0\nCOM4=/dev/serial/by-id/usb-gone-port0\n"));
        r.dialog.show();
        QCOMPARE(r.dialog.windowTitle(), QStringLiteral("Serial Devices"));
        QVERIFY(r.dialog.isModal());
        QCOMPARE(r.rows(),
                 QStringList({"/dev/ttyUSB0|USB-Serial Controller|Maker|A1B2|067b|2303",
                              shelltest::defaultDevice(1) + "|ttyS0||||",
                              pty + "|file, no device (COM3 opens it)||||",
                              "/dev/serial/by-id/usb-gone-port0|missing (COM4 opens it)||||"}));
        const struct {
            QString device;
            QString source;
        } expected[] = {
            {shelltest::defaultDevice(1), "default"},
            {"/dev/ttyUSB0", "settings file"},
            {pty, "environment variable VORLIX_COM3"},
            {"/dev/serial/by-id/usb-gone-port0", "settings file; missing"},
        };
        for (int port = 1; port <= 4; ++port) {
            QCOMPARE(r.choice(port)->currentText(), expected[port - 1].device);
            QCOMPARE(r.source(port), expected[port - 1].source);
            QCOMPARE(r.choice(port)->count(), 2);  // the listed devices to choose from
        }
        // A choice says what it will do before it is kept.
        r.type(3, "/dev/ttyUSB0");
        QCOMPARE(r.source(3), QStringLiteral("chosen here, kept at OK; VORLIX_COM3 goes first"));
        r.type(1, "/dev/ttyUSB5");
        QCOMPARE(r.source(1), QStringLiteral("chosen here, kept at OK; missing"));
    }

#ifndef Q_OS_WIN
    // A device that the system does not list but a port name opens is listed too, with what
    // is known of it: a pseudo-terminal, a link of the user's own to one, each once with
    // every name that opens it; the one that has gone is greyed.
    void everyDeviceANameOpensIsListed() {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString pts = QString::fromLocal8Bit(::ptsname(master));
        DialogRig r;
        const QString link = r.dir.filePath("radio");
        QVERIFY(QFile::link(pts, link));
        qputenv("VORLIX_COM3", pts.toLocal8Bit());
        QVERIFY(writeFile(r.iniPath, "[Devices]\nCOM1=" + link.toLocal8Bit() + "\nCOM2=" +
                                         pts.toLocal8Bit() + "\nCOM4=/nonexistent/ttyACM7\n"));
        r.dialog.show();
        ::close(master);
        QCOMPARE(r.rows(),
                 QStringList({"/dev/ttyUSB0|USB-Serial Controller|Maker|A1B2|067b|2303",
                              "/dev/ttyS0|ttyS0||||",
                              link + "|link to " + pts + ", pseudo-terminal (COM1 opens it)||||",
                              pts + "|pseudo-terminal (COM2 and COM3 open it)||||",
                              "/nonexistent/ttyACM7|missing (COM4 opens it)||||"}));
        const QBrush grey = r.dialog.palette().brush(QPalette::Disabled, QPalette::Text);
        for (int row = 0; row < r.table()->topLevelItemCount(); ++row) {
            QCOMPARE(r.table()->topLevelItem(row)->foreground(0) == grey, row == 4);
        }
    }
#endif

    // Refresh and each new showing list the devices as they are now; what the user typed
    // stays through a refresh.
    void refreshListsTheDevicesAnew() {
        DialogRig r;
        r.dialog.show();
        r.type(2, "/dev/ttyACM0");
        QCOMPARE(r.source(2), QStringLiteral("chosen here, kept at OK; missing"));
        r.list.found.push_back({"/dev/ttyACM0", "Modem", {}, {}, 0x1234, std::nullopt});
        click(find<QPushButton>(r.dialog, "refreshButton"));
        QCOMPARE(r.rows().size(), 3);
        QCOMPARE(r.rows().last(), QStringLiteral("/dev/ttyACM0|Modem|||1234|"));
        QCOMPARE(r.choice(2)->currentText(), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(r.source(2), QStringLiteral("chosen here, kept at OK"));
        QCOMPARE(r.choice(1)->count(), 3);
        click(find<QPushButton>(r.dialog, "cancelButton"));

        r.list.found = {kBuiltIn};
        r.dialog.show();
        QCOMPARE(r.rows(), QStringList({shelltest::defaultDevice(1) + "|ttyS0||||"}));
        QCOMPARE(r.choice(2)->currentText(), shelltest::defaultDevice(2));  // taken back
    }

    // OK and Enter keep each changed choice in [Devices], exactly as chosen; a port left as
    // it was is not written, and Cancel and Esc keep nothing.
    void okKeepsTheChoicesCancelNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("ini");
        const QByteArray com1 = "[Devices]\nCOM1=/dev/ttyUSB0\n";
        QTest::newRow("chosen from the list, OK") << "list ok" << com1;
        QTest::newRow("a typed path with spaces, OK")
            << "type ok" << QByteArray("[Devices]\nCOM1=/home/tech/my adapters/USB A\n");
        QTest::newRow("Enter is OK") << "list enter" << com1;
        QTest::newRow("Cancel") << "list cancel" << QByteArray();
        QTest::newRow("Esc") << "list escape" << QByteArray();
        QTest::newRow("OK with nothing changed") << "ok" << QByteArray();
        QTest::newRow("chosen, then back to what it was") << "back ok" << QByteArray();
    }
    void okKeepsTheChoicesCancelNothing() {
        QFETCH(QString, how);
        QFETCH(QByteArray, ini);
        DialogRig r;
        r.dialog.show();
        QComboBox* com1 = r.choice(1);
        if (how.startsWith("list")) {
            com1->setCurrentIndex(com1->findText("/dev/ttyUSB0"));
        } else if (how.startsWith("type")) {
            r.type(1, "  /home/tech/my adapters/USB A ");
        } else if (how.startsWith("back")) {
            r.type(1, "/dev/ttyUSB0");
            r.type(1, shelltest::defaultDevice(1));
        }
        if (how.endsWith("ok")) {
            click(find<QPushButton>(r.dialog, "okButton"));
        } else if (how.endsWith("enter")) {
            QTest::keyClick(com1->lineEdit(), Qt::Key_Return);
        } else if (how.endsWith("cancel")) {
            click(find<QPushButton>(r.dialog, "cancelButton"));
        } else {
            QTest::keyClick(com1->lineEdit(), Qt::Key_Escape);
        }
        QVERIFY(!r.dialog.isVisible());
        QCOMPARE(r.dialog.result(),
                 int(how.endsWith("ok") || how.endsWith("enter") ? QDialog::Accepted
                                                                 : QDialog::Rejected));
        QCOMPARE(readFile(r.iniPath), ini);
        QVERIFY(r.dialogs.entries().empty());
    }

    // A choice the settings file cannot keep is refused before anything is written, and a
    // refused write is reported as the main window reports one; the dialog stays open with
    // the user's choices.
    void choicesThatCannotBeKept_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << true << "Choose a device for COM2, or type its path.";
        QTest::newRow("longer than the settings file reads")
            << "/dev/" + QString(251, 'x') << true
            << "The device for COM2 is 256 characters long; the settings file keeps at most 255.";
        // Pasted: a line break cannot be typed into the line.
        QTest::newRow("a line break")
            << "/dev/ttyUSB0\n[Options]\nPort=COM9" << true
            << "The device for COM2 holds a line break; the settings file cannot keep it.";
        QTest::newRow("refused write") << "/dev/ttyUSB0" << false << "Unable to write to %1.";
    }
    void choicesThatCannotBeKept() {
        QFETCH(QString, typed);
        QFETCH(bool, writable);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A file in the place of the settings folder: refused even for the superuser.
        QVERIFY(writeFile(dir.filePath("config"), "x"));
        const QString ini = dir.filePath(writable ? "RADLOAD.INI" : "config/RADLOAD.INI");
        platform::RecordingDialogs dialogs(QStringLiteral("RadLoad"));
        FixedDeviceList list;
        list.found = {kAdapter};
        const serial::PortDevices ports(ini);
        SerialDevicesDialog d(dialogs, ports, list);
        d.show();
        auto* com2 = find<QComboBox>(d, "com2Device");
        com2->lineEdit()->selectAll();
        if (typed.contains('\n')) {
            com2->lineEdit()->insert(typed);
        } else {
            QTest::keyClicks(com2->lineEdit(), typed);
        }
        if (typed.isEmpty()) {
            QTest::keyClick(com2->lineEdit(), Qt::Key_Delete);
        }
        click(find<QPushButton>(d, "okButton"));
        QVERIFY(d.isVisible());
        QCOMPARE(com2->currentText(), typed);
        QCOMPARE(dialogs.texts(), QStringList{message.arg(ini)});
        QCOMPARE(dialogs.entries()[0].kind, writable ? platform::RecordingDialogs::Kind::Error
                                                     : platform::RecordingDialogs::Kind::Report);
        QVERIFY(!QFile::exists(ini));
        click(find<QPushButton>(d, "cancelButton"));
        QVERIFY(!d.isVisible());
    }

    // The program: Options, Serial Devices after Port shows the dialog modal; what it keeps
    // is what the port names open from then on, and the Port dialog's buttons name it.
    void optionsSerialDevicesInTheProgram() {
        MainRig rig;
        rig.devices->found = {kAdapter};
        QVERIFY(writeFile(rig.iniPath, "[Devices]\nCOM4=/dev/ttyACM3\n"));
        programmer::RadLoad& app = rig.start();
        SerialDevicesDialog& d = app.devicesDialog();
        bool modal = false;
        shelltest::whenModal(&d, [&] {
            modal = d.isVisible() && d.isModal();
            auto* com2 = find<QComboBox>(d, "com2Device");
            com2->setCurrentIndex(com2->findText("/dev/ttyUSB0"));
            click(find<QPushButton>(d, "okButton"));
        });
        rig.action("devicesAction")->trigger();
        QVERIFY(modal);
        QVERIFY(!d.isVisible());
        QVERIFY2(rig.ini().contains("COM2=/dev/ttyUSB0\n"), rig.ini().constData());
        QCOMPARE(serial::PortDevices(rig.iniPath).find("COM2")->device,
                 QStringLiteral("/dev/ttyUSB0"));

        programmer::PortDialog& ports = app.portDialog();
        shelltest::whenModal(&ports, [&] { click(find<QPushButton>(ports, "cancelButton")); });
        rig.action("portAction")->trigger();
        QCOMPARE(find<QRadioButton>(ports, "com2")->toolTip(),
                 QStringLiteral("/dev/ttyUSB0 (settings file)"));
        QCOMPARE(find<QRadioButton>(ports, "com4")->toolTip(),
                 QStringLiteral("/dev/ttyACM3 (settings file; missing)"));
        QVERIFY(find<QRadioButton>(ports, "com1")
                    ->toolTip()
                    .startsWith(shelltest::defaultDevice(1) + " (default"));
        QVERIFY(rig.dialogs.entries().empty());
    }
};

QTEST_MAIN(TestDevicesDialog)
#include "test_devices_dialog.moc"
