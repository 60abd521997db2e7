#include <QAccessible>
#include <QAction>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QtTest>

#include "MainRig.h"
#include "programmer/PathLabel.h"
#include "serial/NoPermissionText.h"
#include "serial/PortDevices.h"
#include "tests/LabelRows.h"

using namespace shelltest;
using programmer::MainWindow;

namespace {

// A device path of exactly length characters in the form a USB adapter's stable name takes.
QString longDevicePath(int length) {
    const QString end = QStringLiteral("-if00-port0");
    QString path = QStringLiteral("/dev/serial/by-id/usb-");
    const QString maker = QStringLiteral("Maker_USB_Serial_Converter_A50285BI");
    for (int i = 0; path.size() < length - end.size(); ++i) {
        path += i < maker.size() ? maker.at(i) : QChar(u'0' + i % 10);
    }
    return path + end;
}

// The first column of the picture, within the given rows, that is not its background (the
// colour of its top left corner); the picture's width where every such pixel is background.
int drawnLeftEdge(const QImage& picture, const QRect& rows) {
    const QRgb background = picture.pixel(0, 0);
    int left = picture.width();
    for (int y = std::max(rows.top(), 0); y <= std::min(rows.bottom(), picture.height() - 1); ++y) {
        for (int x = 0; x < left; ++x) {
            if (picture.pixel(x, y) != background) {
                left = x;
                break;
            }
        }
    }
    return left;
}

// The last row of the picture that is not all background.
int drawnBottom(const QImage& picture) {
    const QRgb background = picture.pixel(0, 0);
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background) {
                return y;
            }
        }
    }
    return -1;
}

// What keeps the status line's text from being read whole, or nothing: rows that do not fit
// the line, a line outside the window, a status bar over the radio.
QString statusLineFault(MainRig& rig) {
    MainWindow& f = rig.window();
    QCoreApplication::sendPostedEvents();
    const auto* line = find<QLabel>(f, "statusLine");
    const auto* bar = find<QWidget>(f, "statusBar");
    const QLabel* radio = rig.label("radioPicture");
    const QString text = QStringLiteral(" (%1 px wide window): ").arg(f.width()) + line->text();
    if (!line->isVisible()) {
        return "the status line is hidden" + text;
    }
    if (line->contentsRect().height() < testing::rowsHeight(*line)) {
        return QStringLiteral("%1 px for rows of %2 px")
                   .arg(line->contentsRect().height())
                   .arg(testing::rowsHeight(*line)) +
               text;
    }
    if (!f.rect().contains(QRect(line->mapTo(&f, QPoint(0, 0)), line->size()))) {
        return "the status line runs out of the window" + text;
    }
    const int pictureBottom =
        radio->mapTo(&f, QPoint(0, drawnBottom(radio->pixmap().toImage()))).y();
    if (bar->geometry().top() <= pictureBottom) {
        return QStringLiteral("the status bar begins at %1, over the radio, which ends at %2")
                   .arg(bar->geometry().top())
                   .arg(pictureBottom) +
               text;
    }
    return {};
}

// The menu as the user sees it: "Menu: item, item, -, item", check marks as [x] / [ ],
// disabled items in parentheses.
QStringList menuText(QMenuBar* bar) {
    QStringList out;
    for (QAction* top : bar->actions()) {
        QStringList items;
        for (QAction* a : top->menu()->actions()) {
            QString t = a->isSeparator() ? QStringLiteral("-") : a->text();
            if (a->isCheckable()) {
                t += a->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            }
            if (!a->isEnabled()) {
                t = "(" + t + ")";
            }
            if (!a->shortcut().isEmpty()) {
                t += " " + a->shortcut().toString();
            }
            items << t;
        }
        out << top->text() + ": " + items.join(", ");
    }
    return out;
}

}  // namespace

class TestMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the settings hold, the program starts with no file chosen and "&Program"
    // disabled; only the main window is shown.
    void startsWithNoFileAndProgramDisabled_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("first start")
            << QByteArray()
            << QStringList{"&File: &Open, -, E&xit",
                           "&Radio: (&Program), (Program &Bench\u2026), "
                           "&Retain User Programming Info [x], -, R&un Record\u2026",
                           "&Options: &Port, Serial &Devices\u2026, Save Settings on &Exit [x]",
                           "&Help: &Contents, -, &About"};
        QTest::newRow("options off")
            << QByteArray("[Options]\nRetain=0\nSettings=0\nPort=COM2\n[File]\nDefaultDir=/tmp\n")
            << QStringList{"&File: &Open, -, E&xit",
                           "&Radio: (&Program), (Program &Bench\u2026), "
                           "&Retain User Programming Info [ ], -, R&un Record\u2026",
                           "&Options: &Port, Serial &Devices\u2026, Save Settings on &Exit [ ]",
                           "&Help: &Contents, -, &About"};
    }
    void startsWithNoFileAndProgramDisabled() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, menu);
        MainRig rig;
        if (!ini.isEmpty()) {
            QVERIFY(writeFile(rig.iniPath, ini));
        }
        programmer::RadLoad& app = rig.start();
        MainWindow& f = app.mainWindow();
        QLabel* fileLabel = rig.label("fileLabel");
        QCOMPARE(menuText(f.menuBar()), menu);
        QCOMPARE(rig.label("fileCaption")->text(), QString("File:"));
        QCOMPARE(fileLabel->text(), QString("None"));
        QCOMPARE(f.programFile(), QString());
        QCOMPARE(f.windowTitle(), QString("VORLIX Software Programmer"));
        QVERIFY(f.isVisible());
        QVERIFY(!app.aboutBox().isVisible());
        QVERIFY(!app.portDialog().isVisible());
        QVERIFY(!app.programmingWindow().isVisible());
        // Nothing else is on the screen either: the port object shows no window of its own.
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                shown << w;
            }
        }
        QCOMPARE(shown, QWidgetList{&f});
        QVERIFY(rig.dialogs.entries().empty());
        // The pictures are in place at their sizes; the radio lies under the labels.
        QLabel* radio = rig.label("radioPicture");
        QLabel* logo = rig.label("logo");
        QCOMPARE(radio->geometry(), QRect(39, -1, 292, 295));
        QCOMPARE(radio->pixmap().size(), QSize(292, 295));
        QCOMPARE(logo->geometry(), QRect(18, 64, 177, 30));
        QCOMPARE(logo->pixmap().size(), QSize(177, 30));
        QCOMPARE(fileLabel->pos(), QPoint(48, 32));
        QVERIFY(radio->parentWidget()->children().indexOf(radio) <
                radio->parentWidget()->children().indexOf(fileLabel));
    }

    // A chosen file two folders deep and one in the root folder.
    void openSetsFileFolderAndProgram_data() {
        QTest::addColumn<QString>("sub");  // below the temporary folder; empty: the root
        QTest::newRow("two folders deep") << "FIRMWARE/V2";
        QTest::newRow("root folder") << "";
    }
    void openSetsFileFolderAndProgram() {
        QFETCH(QString, sub);
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        QString path;
        QString folder;
        if (sub.isEmpty()) {
            // Nothing is written to the root folder: the dialog's answer alone matters.
            folder = QDir::rootPath();
            path = folder + "RADIO.OBJ";
        } else {
            folder = rig.dir.filePath(sub);
            path = touch(folder + "/RADIO.OBJ");
        }
        rig.files.choose(path);
        rig.action("openAction")->trigger();

        QLabel* fileLabel = rig.label("fileLabel");
        QCOMPARE(fileLabel->text(), QDir::toNativeSeparators(path));
        QCOMPARE(fileLabel->toolTip(), fileLabel->text());
        QCOMPARE(f.defaultDir(), QDir::toNativeSeparators(folder));
        QCOMPARE(f.programFile(), QString("RADIO.OBJ"));
        QVERIFY(rig.action("programAction")->isEnabled());
        // The run reads the program file and "boot.obj" from the chosen folder, and the
        // program's own current folder stays where it was.
        QCOMPARE(QDir(f.programFolder()).canonicalPath(), QDir(folder).canonicalPath());
        QCOMPARE(QDir::currentPath(), rig.startDir);

        const programmer::OpenDialogRequest& r = rig.files.requests.at(0);
        QCOMPARE(r.filter, QString("Object files (*.OBJ)|*.OBJ"));
        QCOMPARE(r.filterIndex, 1);
        QCOMPARE(r.defaultExt, QString("obj"));
        QCOMPARE(r.fileName, QString());
    }

    // A file whose folder and name no Western code page holds (Windows's ANSI one on a PC in
    // Western Europe): the window shows its path as it is, and the run reads it and names it
    // in the status line.
    void fileNamedOutsideTheCodePage() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        const QString folder = rig.dir.filePath(QStringLiteral("Прошивка"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", folder + "/boot.obj"));
        const QString path = folder + QStringLiteral("/Рация.OBJ");
        QVERIFY(writeFile(path, ":10108000" + QByteArray("0102030405060708090A0B0C0D0E0F10D8\r\n") +
                                    ":00000001FF\r\n"));
        rig.files.choose(path);
        rig.action("openAction")->trigger();
        QCOMPARE(rig.label("fileLabel")->text(), QDir::toNativeSeparators(path));
        QCOMPARE(rig.window().programFile(), QStringLiteral("Рация.OBJ"));

        programmer::ProgrammingWindow& radCom = app.programmingWindow();
        QPushButton* ok = find<QPushButton>(radCom, "okButton");
        whenModal(&radCom, [&] {
            QVERIFY(rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000));
            click(ok);
            rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60000);
        });
        rig.action("programAction")->trigger();
        QCOMPARE(rig.radio.pagesWritten(), std::vector<int>({33}));
        QCOMPARE(rig.window().statusLine(),
                 QStringLiteral("Рация.OBJ programmed on COM1, 1 page, 0:07"));
    }

    // A path too long for the window is cut in the middle, so its start and the file's name
    // are both in sight within the window; the tool tip and a screen reader have the whole
    // path, and a wider window shows more of it.
    void longPathIsCutInTheMiddle() {
        MainRig rig;
        rig.start();
        const QString path = touch(rig.dir.filePath(
            "Service/Firmware releases/VORLIX handheld/2024-03 field update/RADIO.OBJ"));
        rig.files.choose(path);
        rig.action("openAction")->trigger();

        auto* label = find<programmer::PathLabel>(rig.window(), "fileLabel");
        const QString whole = QDir::toNativeSeparators(path);
        QCOMPARE(label->text(), whole);
        QCOMPARE(label->toolTip(), whole);
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), whole);
        QCOMPARE(label->pos(), QPoint(48, 32));
        QVERIFY(label->geometry().right() < label->parentWidget()->width());

        const QString shown = label->shownText();
        const QChar ellipsis(0x2026);
        QVERIFY2(shown.count(ellipsis) == 1, qPrintable(shown));
        QVERIFY(whole.startsWith(shown.section(ellipsis, 0, 0)));
        QVERIFY(whole.endsWith(shown.section(ellipsis, 1)));
        QVERIFY(shown.endsWith(QStringLiteral("RADIO.OBJ")));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());

        // The radio keeps its distance from the window's right edge, so the label has the
        // room a wider window gives.
        rig.window().resize(label->fontMetrics().horizontalAdvance(whole) + 100 + 292, 312);
        QCOMPARE(label->shownText(), whole);
    }

    // A path of a hundred characters ends before the radio's antenna, at the width the
    // window starts with, in a narrower and in a wider one: no letter of it is drawn on the
    // picture.
    void fileLabelEndsBeforeTheRadio_data() {
        QTest::addColumn<int>("width");  // the window's, 0 for the width it starts with
        QTest::newRow("as started") << 0;
        QTest::newRow("narrower") << 240;
        QTest::newRow("wider") << 600;
    }
    void fileLabelEndsBeforeTheRadio() {
        QFETCH(int, width);
        MainRig rig;
        rig.start();
        QString path = rig.dir.filePath("Service/Firmware releases/VORLIX handheld/");
        path += QString(100 - path.size() - 10, QChar('x')) + "/RADIO.OBJ";
        touch(path);
        QCOMPARE(QDir::toNativeSeparators(path).size(), 100);
        rig.files.choose(path);
        rig.action("openAction")->trigger();
        if (width) {
            rig.window().resize(width, rig.window().height());
        }
        auto* label = find<programmer::PathLabel>(rig.window(), "fileLabel");
        QLabel* radio = rig.label("radioPicture");
        QCOMPARE(label->text(), QDir::toNativeSeparators(path));
        QCOMPARE(label->pos(), QPoint(48, 32));
        const QRect rows = label->geometry().translated(-radio->pos());
        const int drawn = radio->x() + drawnLeftEdge(radio->pixmap().toImage(), rows);
        QVERIFY2(label->geometry().right() < drawn,
                 qPrintable(QStringLiteral("the label ends at %1, the radio begins at %2")
                                .arg(label->geometry().right())
                                .arg(drawn)));
        QVERIFY(label->geometry().right() < label->parentWidget()->width());
        const QString shown = label->shownText();
        QVERIFY(shown.endsWith(QStringLiteral("RADIO.OBJ")));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
        // The radio itself stays whole in the window.
        QVERIFY(label->parentWidget()->rect().contains(radio->geometry().adjusted(0, 1, 0, 0)) ||
                width < radio->geometry().right());
    }

    // Every run's end is shown whole in the status line, however long the device's or the
    // file's name, at the window's width: the window grows by the rows the end needs and gives
    // them back when a shorter end follows; the radio picture above stays whole in sight.
    void runEndIsShownWhole_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("width");  // the window's, 0 for the width it starts with
        const QString device = longDevicePath(100);
        const serial::PortDevice com1{QStringLiteral("COM1"), device,
                                      serial::DeviceSource::Settings};
        const struct {
            const char* name;
            loader::RunOutcome outcome;
            int page;
            QString message;
        } ends[] = {
            {"missing device", loader::RunOutcome::Port, -1,
             QStringLiteral("Invalid or unsupported device\n") +
                 serial::PortDevices::openFailureText(com1, serial::CommError::Code::NotFound, {})},
            {"device in use", loader::RunOutcome::Port, -1,
             QStringLiteral("The device is already open\n") +
                 serial::PortDevices::openFailureText(com1, serial::CommError::Code::Busy,
                                                      QStringLiteral("this program has it open"))},
            {"no permission", loader::RunOutcome::Port, -1,
             serial::noPermissionText(device + QStringLiteral(" (COM1)"),
                                      QStringLiteral("/dev/null"))},
            {"boot file", loader::RunOutcome::BootFile, -1,
             QStringLiteral("Cannot open the boot file boot.obj: ") + longDevicePath(90) +
                 QStringLiteral(" is a folder")},
            {"time out", loader::RunOutcome::Timeout, 511, QStringLiteral("Time out error 2!")},
            {"cancelled", loader::RunOutcome::Cancelled, 40, QStringLiteral("SIGTERM received")},
            {"done", loader::RunOutcome::Done, -1, QString()},
        };
        for (const auto& e : ends) {
            for (const int width : {0, 260, 520}) {
                QTest::addRow("%s, %s", e.name,
                              width ? qPrintable(QString::number(width) + " px") : "as started")
                    << int(e.outcome) << e.page << e.message << width;
            }
        }
    }
    void runEndIsShownWhole() {
        QFETCH(int, outcome);
        QFETCH(int, page);
        QFETCH(QString, message);
        QFETCH(int, width);
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        if (width) {
            f.resize(width, f.height());
        }
        const QSize before = f.size();
        loader::RunEnd end;
        end.outcome = loader::RunOutcome(outcome);
        end.page = page;
        end.message = message;
        end.port = QStringLiteral("COM1");
        end.file = QStringLiteral("VORLIX_HANDHELD_FIELD_UPDATE_2024-03.OBJ");
        end.pagesWritten = 512;
        end.elapsed = platform::ms(91000);
        f.showRunEnd(end);
        QCOMPARE(f.statusLine(), end.summary());
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
        QCOMPARE(f.width(), before.width());

        // A short end afterwards: one row, and the window as it was.
        loader::RunEnd cancelled;
        cancelled.outcome = loader::RunOutcome::Cancelled;
        f.showRunEnd(cancelled);
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
        QCOMPARE(f.size(), before);
    }

    // The end of a run on a device that is not there, as Radio, Program meets it, with the
    // device named by a path of a hundred characters.
    void missingDeviceEndIsShownWhole() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        const serial::PortDevice com1{QStringLiteral("COM1"), longDevicePath(100),
                                      serial::DeviceSource::Settings};
        rig.faults.fail(testing::FaultyDriver::Call::OpenComm,
                        serial::CommError(serial::CommError::Code::NotFound,
                                          serial::PortDevices::openFailureText(
                                              com1, serial::CommError::Code::NotFound, {})));
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/RADIO.OBJ", rig.dir.filePath("RADIO.OBJ"));
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();
        // The window waits for Cancel, with the reason shown.
        whenModal(&app.programmingWindow(), [&] {
            rig.scheduler.advance(3000);
            click(find<QPushButton>(app.programmingWindow(), "cancelButton"));
        });
        rig.action("programAction")->trigger();
        QVERIFY2(
            rig.window().statusLine().startsWith(
                "Stopped before programming: Invalid or unsupported device COM1 is " + com1.device),
            qPrintable(rig.window().statusLine()));
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
    }

    // The status line's rows follow the window's width: more of them in a narrower window,
    // which grows by them, fewer in a wider one.
    void statusLineFollowsTheWindowWidth() {
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        loader::RunEnd end;
        end.outcome = loader::RunOutcome::Timeout;
        end.page = 33;
        end.message = QStringLiteral("Time out error 2! ") + QString(40, QChar('x'));
        f.showRunEnd(end);
        auto* line = find<QLabel>(f, "statusLine");
        const QString whole = end.summary();
        QCOMPARE(f.statusLine(), whole);
        QCOMPARE(line->toolTip(), whole);

        const int wide = line->fontMetrics().horizontalAdvance(whole) + 100;
        f.resize(wide, f.height());
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
        const int oneRow = line->height();
        f.resize(wide / 3, f.height());
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
        QVERIFY2(line->height() > oneRow, qPrintable(QString::number(line->height())));
        QCOMPARE(f.width(), wide / 3);
        f.resize(wide, f.height());
        QVERIFY2(statusLineFault(rig).isEmpty(), qPrintable(statusLineFault(rig)));
        QCOMPARE(line->height(), oneRow);
    }

    // A cancelled Open after a successful one changes nothing; the dialog shows the path
    // chosen before.
    void cancelledOpenChangesNothing() {
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        QAction* open = rig.action("openAction");
        QAction* program = rig.action("programAction");
        QLabel* fileLabel = rig.label("fileLabel");
        open->trigger();  // cancelled at once: still no file
        QCOMPARE(fileLabel->text(), QString("None"));
        QVERIFY(!program->isEnabled());
        QCOMPARE(f.defaultDir(), QString("c:\\"));

        const QString path = touch(rig.dir.filePath("fw/RADIO.OBJ"));
        rig.files.choose(path);
        open->trigger();
        rig.files.cancel();
        open->trigger();
        QCOMPARE(fileLabel->text(), QDir::toNativeSeparators(path));
        QCOMPARE(f.programFile(), QString("RADIO.OBJ"));
        QCOMPARE(f.defaultDir(), QDir::toNativeSeparators(rig.dir.filePath("fw")));
        QVERIFY(program->isEnabled());
        QCOMPARE(rig.files.requests.size(), size_t(3));
        QCOMPARE(rig.files.requests[2].fileName, path);
        QCOMPARE(rig.files.requests[2].folder, rig.dir.filePath("fw"));
    }

    // Where the dialog starts: the stored folder when it exists, the home folder when it
    // does not (the first-start "c:\" included).
    void openStartsInStoredFolderOrHome() {
        MainRig rig;
        const QString stored = rig.dir.filePath("stored");
        QVERIFY(QDir().mkpath(stored));
        QVERIFY(writeFile(rig.iniPath, "[File]\nDefaultDir=" + stored.toUtf8() + "/\n"));
        rig.start();
        rig.action("openAction")->trigger();
        QCOMPARE(rig.files.requests.at(0).folder, stored);

        MainRig first;
        first.start();
        first.action("openAction")->trigger();
        QCOMPARE(first.window().openDialogState().initialDir, QString("c:\\"));
#ifdef Q_OS_WIN
        // The first start's c:\ is a folder here.
        QCOMPARE(first.files.requests.at(0).folder, QString("c:\\"));
#else
        QCOMPARE(first.files.requests.at(0).folder, QDir::homePath());
#endif
    }

    void dialogFolderDropsTrailingSeparatorButKeepsRoots_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("folder");
        QTest::newRow("drive root") << "c:\\"
                                    << "c:\\";
        QTest::newRow("drive folder") << "D:\\FIRMWARE\\"
                                      << "D:\\FIRMWARE";
        QTest::newRow("drive alone") << "D:"
                                     << "D:";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("folder") << "/home/tech/fw/"
                                << "/home/tech/fw";
        QTest::newRow("no separator") << "/home/tech/fw"
                                      << "/home/tech/fw";
    }
    void dialogFolderDropsTrailingSeparatorButKeepsRoots() {
        QFETCH(QString, stored);
        QFETCH(QString, folder);
        QCOMPARE(programmer::dialogFolder(stored), folder);
    }

    // Each click inverts its check mark once, and the radio window sees the retain option.
    void checkMarksToggle() {
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        QAction* retain = rig.action("retainAction");
        QAction* save = rig.action("saveSettingsAction");
        QVERIFY(f.retainUserProgramming());
        retain->trigger();
        QVERIFY(!retain->isChecked());
        QVERIFY(!f.retainUserProgramming());
        retain->trigger();
        QVERIFY(f.retainUserProgramming());

        QVERIFY(save->isChecked());
        save->trigger();
        QVERIFY(!save->isChecked());
        save->trigger();
        QVERIFY(save->isChecked());
        // Neither touches the file: only the close does.
        QCOMPARE(rig.ini(), QByteArray("[Options]\nRetain=1\nSettings=1\nPort=COM1\n\n"
                                       "[File]\nDefaultDir=c:\\\n"));
    }

    // The Port command hands PortName to the dialog and takes back what it holds after it
    // closed: the new port after OK, the one handed in after Cancel.
    void portCommandCopiesBack_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("after");
        QTest::newRow("OK") << true << "COM3";
        QTest::newRow("Cancel") << false << "COM2";
    }
    void portCommandCopiesBack() {
        QFETCH(bool, ok);
        QFETCH(QString, after);
        MainRig rig;
        QVERIFY(writeFile(rig.iniPath, "[Options]\nPort=COM2\n[File]\nDefaultDir=/\n"));
        programmer::RadLoad& app = rig.start();
        QCOMPARE(app.mainWindow().portName(), QString("COM2"));
        programmer::PortDialog& d = app.portDialog();
        bool sawCom2 = false;
        whenModal(&d, [&] {
            sawCom2 = find<QRadioButton>(d, "com2")->isChecked();
            click(find<QRadioButton>(d, "com3"));
            click(find<QPushButton>(d, ok ? "okButton" : "cancelButton"));
        });
        rig.action("portAction")->trigger();
        QVERIFY(sawCom2);
        QVERIFY(!d.isVisible());
        QCOMPARE(app.mainWindow().portName(), after);
    }

    void contentsShowsTheHelpContents() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        rig.action("contentsAction")->trigger();
        QVERIFY(app.helpViewer().isVisible());
        QCOMPARE(app.helpViewer().currentTopic(), QString("contents"));
        QVERIFY(app.helpViewer().browser()->toPlainText().contains("Choosing the object file"));
        QVERIFY(rig.dialogs.entries().empty());
    }

    // F1 on the highlighted "&Open" closes the menu and asks for help context 1.
    void f1OnOpenShowsItsTopic() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        MainWindow& f = app.mainWindow();
        QMenu* fileMenu = find<QMenu>(f, "fileMenu");
        QAction* open = rig.action("openAction");
        platform::HelpViewer& help = app.helpViewer();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        fileMenu->popup(f.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(fileMenu->isVisible());
        fileMenu->setActiveAction(open);
        QTest::keyClick(fileMenu, Qt::Key_F1);
        QVERIFY(!fileMenu->isVisible());
        QVERIFY(help.isVisible());
        QCOMPARE(help.currentTopic(), QString("open"));
        QVERIFY(help.browser()->toPlainText().contains("boot.obj"));
        QCOMPARE(MainWindow::helpContext(open), 1);
        // No other item carries a help context: F1 elsewhere does nothing.
        fileMenu->popup(f.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(fileMenu->isVisible());
        help.hide();
        fileMenu->setActiveAction(rig.action("exitAction"));
        QTest::keyClick(fileMenu, Qt::Key_F1);
        QVERIFY(!help.isVisible());
        QVERIFY(f.isVisible());
        fileMenu->close();
    }

    // No help file anywhere: a message that says what is missing and where it was looked
    // for; the main window goes on as it was.
    void missingHelpFileIsReported() {
        MainRig rig;
        const QString empty = rig.dir.filePath("nohelp");
        QVERIFY(QDir().mkpath(empty));
        rig.helpDirs = {empty};
        programmer::RadLoad& app = rig.start();
        rig.action("contentsAction")->trigger();
        QCOMPARE(rig.dialogs.entries().size(), size_t(1));
        QCOMPARE(rig.dialogs.entries()[0].kind, platform::RecordingDialogs::Kind::Error);
        QVERIFY(rig.dialogs.entries()[0].text.contains("radload.hlp"));
        QVERIFY(rig.dialogs.entries()[0].text.contains(QDir::toNativeSeparators(empty)));
        QVERIFY(!app.helpViewer().isVisible());
        QVERIFY(app.mainWindow().isVisible());
        QCOMPARE(rig.label("fileLabel")->text(), QString("None"));
    }

    // "E&xit" and the window's own close both store the settings and close the window.
    void exitAndWindowCloseBothStoreTheSettings_data() {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("File, Exit") << true;
        QTest::newRow("window close") << false;
    }
    void exitAndWindowCloseBothStoreTheSettings() {
        QFETCH(bool, byExit);
        MainRig rig;
        rig.start();
        MainWindow& f = rig.window();
        rig.action("retainAction")->trigger();
        if (byExit) {
            rig.action("exitAction")->trigger();
        } else {
            f.close();
        }
        QVERIFY(!f.isVisible());
        QVERIFY(rig.ini().contains("Retain=0"));
    }

    // Radio, Program runs the radio window modally and comes back when it has closed; the
    // retain option is read at each run, so turning it off between two runs changes what the
    // second one writes.
    void programRunsReadTheRetainOptionEachTime() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        // Page 33 (0x1080) and pages 34 and 89 (0x1100, 0x2C80) of the retained range.
        const QByteArray file =
            ":101080000102030405060708090A0B0C0D0E0F10D8\r\n"
            ":10110000112233445566778899AABBCCDDEEFF00E7\r\n"
            ":102C8000A1A2A3A4A5A6A7A8A9AAABACADAEAFB0BC\r\n"
            ":00000001FF\r\n";
        QVERIFY(writeFile(rig.dir.filePath("RADIO.OBJ"), file));
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();

        programmer::ProgrammingWindow& radCom = app.programmingWindow();
        QPushButton* ok = find<QPushButton>(radCom, "okButton");
        auto run = [&] {
            bool ready = false;
            whenModal(&radCom, [&] {
                ready = rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
                click(ok);
                rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60000);
            });
            rig.action("programAction")->trigger();
            QVERIFY(ready);
            QVERIFY(!radCom.isVisible());
            QCOMPARE(find<QLabel>(radCom, "statusLabel")->text(), QString("done"));
        };
        const auto& flash = rig.radio.flash();
        run();
        QCOMPARE(flash[0x1080], std::uint8_t(0x01));
        QCOMPARE(flash[0x1100], std::uint8_t(0xFF));  // retained: not written
        QCOMPARE(flash[0x2C80], std::uint8_t(0xFF));

        rig.action("retainAction")->trigger();
        run();
        QCOMPARE(flash[0x1100], std::uint8_t(0x11));
        QCOMPARE(flash[0x110F], std::uint8_t(0x00));
        QCOMPARE(flash[0x2C80], std::uint8_t(0xA1));
        QVERIFY2(rig.dialogs.entries().empty(), qPrintable(rig.dialogs.texts().join(" | ")));
    }

    // Radio, Program checks the chosen file whole before the radio is touched: a damaged one
    // gets the page write's own message and the radio window never opens.
    void damagedFileIsRefusedBeforeTheRadioIsTouched() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        // The second record's checksum does not fit.
        QVERIFY(writeFile(rig.dir.filePath("RADIO.OBJ"),
                          ":101080000102030405060708090A0B0C0D0E0F10D8\r\n"
                          ":10109000000102030405060708090A0B0C0D0E0F00\r\n:00000001FF\r\n"));
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();
        bool shown = false;
        whenModal(&app.programmingWindow(), [&] {
            shown = app.programmingWindow().isVisible();
            app.programmingWindow().reject();
        });
        rig.action("programAction")->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!shown);
        QVERIFY(rig.faults.records().empty());
        QCOMPARE(rig.dialogs.entries().size(), size_t(1));
        QCOMPARE(rig.dialogs.entries()[0].kind, platform::RecordingDialogs::Kind::Message);
        QVERIFY2(rig.dialogs.texts()[0].startsWith("RADIO.OBJ line 2: checksum") &&
                     rig.dialogs.texts()[0].endsWith("\nNothing was sent to the radio."),
                 qPrintable(rig.dialogs.texts()[0]));
        QVERIFY2(rig.window().statusLine().startsWith(
                     "Stopped before programming: RADIO.OBJ line 2: checksum"),
                 qPrintable(rig.window().statusLine()));
    }

    // A logout or a kill during the pages: the run stops as Cancel would stop it, though
    // Cancel is hidden then; the window closes, the radio is switched off, the settings are
    // stored as at a close, and the status line says why.
    void endBySignalStopsTheRunLikeCancel() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/RADIO.OBJ", rig.dir.filePath("RADIO.OBJ"));
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();
        rig.action("retainAction")->trigger();

        programmer::ProgrammingWindow& radCom = app.programmingWindow();
        QPushButton* ok = find<QPushButton>(radCom, "okButton");
        whenModal(&radCom, [&] {
            rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
            click(ok);
            rig.scheduler.advanceUntil([&] { return app.engine().currentPage() >= 40; }, 60000);
            QVERIFY(!find<QPushButton>(radCom, "cancelButton")->isVisible());
            app.endBySignal("SIGTERM received");
        });
        rig.action("programAction")->trigger();
        QVERIFY(!radCom.isVisible());
        QVERIFY(!app.engine().isActive());
        QVERIFY(rig.radio.dtrSet());
        QVERIFY(!rig.driver.isOpen());
        QCOMPARE(rig.window().statusLine(),
                 QString("Cancelled at page %1: SIGTERM received").arg(app.engine().end()->page));
        QVERIFY(!rig.window().isVisible());
        QVERIFY(rig.ini().contains("Retain=0"));
        QVERIFY(rig.dialogs.entries().empty());
    }

    // Two runs in one program: OK clicked with the mouse the first time leaves the focus on
    // Cancel once OK hides; at the next "Ready for Programming" Enter must still mean OK. The
    // status line keeps each run's end in view, and a stopped window keeps its reason.
    void enterMeansOkAtEveryShowingAndTheStatusLineKeepsTheEnd() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        QVERIFY(writeFile(rig.dir.filePath("RADIO.OBJ"),
                          ":10108000" + QByteArray("0102030405060708090A0B0C0D0E0F10D8\r\n") +
                              ":00000001FF\r\n"));
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();
        QVERIFY(rig.window().statusLine().isEmpty());

        programmer::ProgrammingWindow& radCom = app.programmingWindow();
        QPushButton* ok = find<QPushButton>(radCom, "okButton");
        QLabel* status = find<QLabel>(radCom, "statusLabel");
        auto run = [&](bool withEnter) {
            bool ready = false;
            whenModal(&radCom, [&] {
                // The window has the keyboard, as on a desktop, so clicks and hidden buttons
                // move the focus as they do there.
                radCom.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&radCom));
                ready = rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
                if (withEnter) {
                    QWidget* focus = radCom.focusWidget();
                    QTest::keyClick(focus ? focus : &radCom, Qt::Key_Return);
                } else {
                    click(ok);
                }
                rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60000);
            });
            rig.action("programAction")->trigger();
            QVERIFY(ready);
        };
        run(false);
        QCOMPARE(rig.radio.pagesWritten(), std::vector<int>({33}));
        QCOMPARE(rig.window().statusLine(), QString("RADIO.OBJ programmed on COM1, 1 page, 0:07"));
        run(true);
        QCOMPARE(status->text(), QString("done"));
        QCOMPARE(rig.radio.pagesWritten(), std::vector<int>({33, 33}));
        QCOMPARE(rig.window().statusLine(), QString("RADIO.OBJ programmed on COM1, 1 page, 0:07"));

        // A radio that stops answering: the window keeps the reason while it waits for
        // Cancel, and the main window's status line keeps it afterwards.
        rig.radio.setFault(radiosim::Fault::NoDataAck, 33);
        whenModal(&radCom, [&] {
            rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
            click(ok);
            QPushButton* cancel = find<QPushButton>(radCom, "cancelButton");
            rig.scheduler.advanceUntil([&] { return cancel->isVisible(); }, 60000);
            QCOMPARE(status->text(), QString("Time out error 2!"));
            click(cancel);
        });
        rig.action("programAction")->trigger();
        QCOMPARE(rig.window().statusLine(), QString("Stopped at page 33: Time out error 2!"));
        QCOMPARE(rig.dialogs.texts(), QStringList({"Time out error 2!"}));
    }

    // The real dialog: it lists object files in any letter case and nothing else, starts in
    // the folder asked for, takes only an existing file and adds "obj" to a typed name.
    void realOpenDialogMatchesObjInAnyCase() {
        QTemporaryDir dir;
        const QString folder = dir.path();
#ifdef Q_OS_WIN
        // Names differ in more than case on Windows: radio.obj would be RADIO.OBJ again.
        const char* lower = "spare.obj";
#else
        const char* lower = "radio.obj";
#endif
        for (const char* name : {"RADIO.OBJ", lower, "Mixed.Obj", "notes.txt", "boot.ob"}) {
            touch(folder + "/" + name);
        }
        programmer::OpenDialogRequest r;
        r.filter = "Object files (*.OBJ)|*.OBJ";
        r.filterIndex = 1;
        r.defaultExt = "obj";
        r.folder = folder;

        // The dialog as the Open command runs it, shown without its modal loop: the test
        // looks at what it lists once it has read the folder (in the background, which on a
        // loaded machine takes a while).
        QFileDialog d;
        programmer::setUpOpenDialog(d, r);
        d.show();
        auto* model = d.findChild<QFileSystemModel*>();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(model->index(folder)) >= 3, 120'000);
        QStringList listed;
        const QModelIndex root = model->index(folder);
        for (int i = 0; i < model->rowCount(root); ++i) {
            listed << model->fileName(model->index(i, 0, root));
        }
        listed.sort();
        QStringList expected{"Mixed.Obj", "RADIO.OBJ", lower};
        expected.sort();
        QCOMPARE(listed, expected);
        QCOMPARE(d.nameFilters(), QStringList{"Object files (*.OBJ)"});
        QCOMPARE(d.defaultSuffix(), QStringLiteral("obj"));
        QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(d.directory().absolutePath(), folder);
        QVERIFY(!d.testOption(QFileDialog::ReadOnly));
        d.close();
    }

    // About shows the box modally and comes back when it closes.
    void aboutShowsTheBox() {
        MainRig rig;
        programmer::RadLoad& app = rig.start();
        bool shown = false;
        programmer::AboutBox& box = app.aboutBox();
        whenModal(&box, [&] {
            shown = box.isVisible() && box.isModal();
            click(find<QPushButton>(box, "okButton"));
        });
        rig.action("aboutAction")->trigger();
        QVERIFY(shown);
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(TestMain)
#include "platform/RecordingDialogs.h"
#include "test_main.moc"
