// Radio, Program Bench and Radio, Run Record on virtual time: a bench of simulated radios, each
// on a driver of its own, in the program's own bench window. What a technician sees in each
// row, that no radio raises a box, that every way of closing switches every radio off, the rows
// kept in the settings file, the window's size and how often a row is drawn; the record of
// every run and what its window shows of it.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <map>

#include "MainRig.h"
#include "programmer/AddPortDialog.h"
#include "programmer/BenchWindow.h"
#include "programmer/ElidedLabel.h"
#include "programmer/RunRecord.h"
#include "programmer/RunRecordWindow.h"
#include "platform/RecordWriter.h"
#include "tests/HeldRecordLock.h"
#include "tests/image/HexRecords.h"

using programmer::BenchWindow;
using programmer::RunRecord;
using shelltest::BenchRadio;
using shelltest::find;
using shelltest::MainRig;
using shelltest::writeFile;

namespace {

// The device a missing row names, and how the driver says it is missing. A path may hold what
// a text's placeholder looks like: it is shown as it is.
const QString kMissingDevice = QStringLiteral("/nonexistent/vorlix-bench-radio%1");

// Pages 0 to 2 and 40: a short run.
QByteArray shortFile() {
    std::string text;
    for (const int page : {0, 1, 2, 40}) {
        text +=
            hexrec::data(static_cast<std::uint16_t>(page * 128), hexrec::bytes(16, page)) + "\r\n";
    }
    return QByteArray::fromStdString(text + hexrec::endOfFile() + "\r\n");
}

// A rig with the bench window's file chosen: boot.obj and the file in its folder.
struct BenchRig : MainRig {
    explicit BenchRig(const QByteArray& file = shortFile()) {
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", dir.filePath("boot.obj"));
        writeFile(dir.filePath("RADIO.OBJ"), file);
        start();
        files.choose(dir.filePath("RADIO.OBJ"));
        action("openAction")->trigger();
        action("retainAction")->trigger();  // every page of the file
        action("benchAction")->trigger();
    }
    BenchWindow& bench() { return app->benchWindow(); }
    QPushButton* button(const char* name) { return find<QPushButton>(bench(), name); }
    QTreeWidget* list() { return find<QTreeWidget>(bench(), "radioList"); }
    // Runs until no radio runs, and the redraw after.
    bool runUntilIdle(int limitMs = 60'000) {
        const bool ended = scheduler.advanceUntil([&] { return !bench().isRunning(); }, limitMs);
        scheduler.advance(BenchWindow::kRedrawMs);
        return ended;
    }
    std::vector<QStringList> record() const {
        return RunRecord::parse(shelltest::readFile(recordPath), nullptr);
    }
};

// Fails the opening of the next row's port as a driver does for a device that is not there.
void missingDevice(BenchRadio& r) {
    r.faults->fail(testing::FaultyDriver::Call::OpenComm,
                   testing::FaultyDriver::refused(
                       serial::CommError::Code::NotFound,
                       QStringLiteral("%1: the device does not exist").arg(kMissingDevice)),
                   testing::FaultyDriver::kAlways);
}

}  // namespace

class TestBenchWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Four radios: one good, one that never gets ready, one that stops acknowledging page 2,
    // one whose device is missing. Each row says how its radio went, whole in its tool tip and
    // as a screen reader reads it; no box comes up; the good radio holds the file; each run is
    // one line of the record.
    void eachRowSaysHowItsRadioWent() {
        BenchRig rig;
        std::vector<std::function<void(BenchRadio&)>> faults{
            [](BenchRadio&) {},
            [](BenchRadio& r) { r.radio.setFault(radiosim::Fault::NoReadyAfterBoot); },
            [](BenchRadio& r) { r.radio.setFault(radiosim::Fault::NoDataAck, 2); },
            missingDevice,
        };
        std::size_t next = 0;
        rig.prepareBenchRadio = [&](BenchRadio& r) { faults[next++](r); };
        rig.bench().addPorts({"COM1", "COM2", "COM3", kMissingDevice});
        QCOMPARE(rig.bench().rowState(0), QString("waiting"));
        QCOMPARE(rig.bench().rowSpoken(0), QString("COM1, waiting"));

        rig.button("startButton")->click();
        // What the good radio's row goes through, as the redraws show it.
        QStringList seen;
        QVERIFY(rig.scheduler.advanceUntil(
            [&] {
                const QString state = rig.bench().rowState(0);
                if (seen.isEmpty() || seen.back() != state) {
                    seen << state;
                }
                return !rig.bench().isRunning();
            },
            60'000));
        rig.scheduler.advance(BenchWindow::kRedrawMs);
        QVERIFY2(seen.contains("waking the radio") && seen.contains("sending the boot code") &&
                     seen.contains("page 1 of 512") && seen.contains("page 40 of 512"),
                 qPrintable(seen.join(" | ")));

        QCOMPARE(rig.bench().rowState(0), QString("done"));
        QCOMPARE(rig.bench().rowState(1), QString("Stopped before programming: Time outx"));
        QCOMPARE(rig.bench().rowState(2), QString("Stopped at page 2: Time out error 2!"));
        QVERIFY2(rig.bench().rowState(3).startsWith("Stopped before programming: Invalid or "
                                                    "unsupported device") &&
                     rig.bench().rowState(3).contains(kMissingDevice),
                 qPrintable(rig.bench().rowState(3)));
        QVERIFY(QRegularExpression("^COM1, done, 4 pages, 0:0\\d$")
                    .match(rig.bench().rowSpoken(0))
                    .hasMatch());
        QVERIFY2(rig.bench().rowSpoken(2).startsWith("COM3, Stopped at page 2: Time out error "
                                                     "2!, 2 pages, 0:"),
                 qPrintable(rig.bench().rowSpoken(2)));
        QVERIFY2(rig.bench().rowSpoken(3).startsWith(kMissingDevice + ", Stopped before "
                                                                      "programming: Invalid"),
                 qPrintable(rig.bench().rowSpoken(3)));
        // The whole message, lines and all, where the row has no room for it.
        QTreeWidgetItem* missing = rig.list()->topLevelItem(3);
        QVERIFY2(missing->toolTip(BenchWindow::kState)
                     .contains("Invalid or unsupported device\n" + kMissingDevice),
                 qPrintable(missing->toolTip(BenchWindow::kState)));
        QCOMPARE(missing->data(BenchWindow::kPort, Qt::AccessibleDescriptionRole).toString(),
                 missing->toolTip(BenchWindow::kState));
        QVERIFY2(rig.dialogs.entries().empty(), qPrintable(rig.dialogs.texts().join(" | ")));

        QCOMPARE(rig.benchRadios[0]->radio.pagesWritten(), std::vector<int>({0, 1, 2, 40}));
        QCOMPARE(rig.benchRadios[2]->radio.pagesWritten(), std::vector<int>({0, 1}));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rig.benchRadios[i]->radio.dtrSet());
            QVERIFY(!rig.benchRadios[i]->line->isOpen());
        }
        QCOMPARE(find<programmer::ElidedLabel>(rig.bench(), "statusLine")->text(),
                 QString("4 radios: 1 done, 3 stopped"));

        const std::vector<QStringList> lines = rig.record();
        QCOMPARE(lines.size(), std::size_t(4));
        const QString sha = RunRecord::fileSha256(rig.dir.filePath("RADIO.OBJ"));
        const QStringList outcomes{"done", "stopped", "stopped", "stopped"};
        const QStringList pages{"4", "0", "2", "0"};
        QStringList ports;
        for (const QStringList& f : lines) {
            ports << f[RunRecord::Port];
            const int i =
                QStringList({"COM1", "COM2", "COM3", kMissingDevice}).indexOf(f[RunRecord::Port]);
            QVERIFY2(i >= 0, qPrintable(f.join(",")));
            QCOMPARE(f[RunRecord::Outcome], outcomes[i]);
            QCOMPARE(f[RunRecord::PagesWritten], pages[i]);
            QCOMPARE(f[RunRecord::ObjectFileSha256], sha);
            QCOMPARE(f[RunRecord::Retain], QString("off"));
        }
        // Each in the record when it ended: the missing device first, the good radio last.
        QCOMPARE(ports.first(), kMissingDevice);
        QCOMPARE(ports.last(), QString("COM1"));
    }

    // However the window closes in the middle of a second run, every radio is switched off
    // and its port closed, each row says it was cancelled, and each run has its line.
    void closingMidRunSwitchesEveryRadioOff_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"Close", "Escape", "close box", "File, Exit", "signal"}) {
            QTest::newRow(how) << QString::fromLatin1(how);
        }
    }
    void closingMidRunSwitchesEveryRadioOff() {
        QFETCH(QString, how);
        BenchRig rig;
        rig.bench().addPorts({"COM1", "COM2", "COM3"});
        rig.button("startButton")->click();
        QVERIFY(rig.runUntilIdle());
        rig.button("startButton")->click();
        QVERIFY(rig.scheduler.advanceUntil(
            [&] { return rig.bench().rowState(2) == QLatin1String("page 2 of 512"); }, 60'000));
        QVERIFY(rig.bench().isRunning());
        // Another file chosen in the main window meanwhile is for the next Start: the window
        // goes on showing what its radios program.
        writeFile(rig.dir.filePath("OTHER.OBJ"), shortFile());
        rig.files.choose(rig.dir.filePath("OTHER.OBJ"));
        rig.action("openAction")->trigger();
        rig.action("retainAction")->trigger();
        QCOMPARE(find<QLabel>(rig.bench(), "fileLabel")->text(),
                 QDir::toNativeSeparators(rig.dir.filePath("RADIO.OBJ")));
        QCOMPARE(find<QLabel>(rig.bench(), "retainLabel")->text(), QString("off"));
        if (how == "Close") {
            rig.button("closeButton")->click();
        } else if (how == "Escape") {
            QTest::keyClick(rig.list(), Qt::Key_Escape);
        } else if (how == "close box") {
            rig.bench().close();
        } else if (how == "File, Exit") {
            rig.action("exitAction")->trigger();
            QVERIFY(!rig.window().isVisible());
        } else {
            rig.app->endBySignal("SIGTERM received");
        }
        QVERIFY(!rig.bench().isVisible());
        QVERIFY(!rig.bench().isRunning());
        for (const auto& r : rig.benchRadios) {
            QVERIFY(r->radio.dtrSet());
            QVERIFY(!r->line->isOpen());
            // The last the line heard: DTR set (radio off), RTS set, the port closed.
            QStringList calls = r->faults->log();
            QVERIFY2(calls.size() > 3 && calls.back().startsWith("closeComm") &&
                         calls.filter("escapeCommFunction").last().endsWith(" 3"),
                     qPrintable(calls.mid(calls.size() - 6).join(" | ")));
        }
        rig.scheduler.advance(BenchWindow::kRedrawMs);
        const QString reason = how == "signal" ? ": SIGTERM received" : "";
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rig.bench().rowState(row), QString("Cancelled at page 2") + reason);
        }
        const std::vector<QStringList> lines = rig.record();
        QCOMPARE(lines.size(), std::size_t(6));
        for (std::size_t i = 3; i < 6; ++i) {
            QCOMPARE(lines[i][RunRecord::Outcome], QString("cancelled"));
        }
        QVERIFY(rig.dialogs.entries().empty());
    }

    // One bench window: choosing the item again brings the same one to the front. It needs a
    // file, so it comes with Program.
    void oneBenchWindowAtATime() {
        MainRig rig;
        rig.start();
        QVERIFY(!rig.action("benchAction")->isEnabled());
        rig.files.choose(shelltest::touch(rig.dir.filePath("RADIO.OBJ")));
        rig.action("openAction")->trigger();
        QVERIFY(rig.action("benchAction")->isEnabled());
        rig.action("benchAction")->trigger();
        rig.action("benchAction")->trigger();
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            shown += w->objectName() == "benchWindow" && w->isVisible() ? 1 : 0;
        }
        QCOMPARE(shown, 1);
        QCOMPARE(find<QLabel>(rig.app->benchWindow(), "fileLabel")->text(),
                 QDir::toNativeSeparators(rig.dir.filePath("RADIO.OBJ")));
        QCOMPARE(find<QLabel>(rig.app->benchWindow(), "retainLabel")->text(), QString("on"));
    }

    // The rows' ports go into section Bench at a close while "Save Settings on Exit" is
    // checked, as the other settings do, and come back at the next start; a row removed
    // leaves its key empty.
    void rowsKeptInTheSettingsFile() {
        MainRig rig;
        rig.start();
        rig.app->benchWindow().addPorts({"COM3", "/dev/ttyUSB1", "COM1"});
        rig.window().close();
        QVERIFY(rig.ini().endsWith("\n[Bench]\nPort1=COM3\nPort2=/dev/ttyUSB1\nPort3=COM1\n"));

        rig.start();
        BenchWindow& bench = rig.app->benchWindow();
        QCOMPARE(bench.ports(), QStringList({"COM3", "/dev/ttyUSB1", "COM1"}));
        find<QTreeWidget>(bench, "radioList")->topLevelItem(1)->setSelected(true);
        find<QPushButton>(bench, "removeButton")->click();
        rig.window().close();
        QVERIFY2(rig.ini().endsWith("\n[Bench]\nPort1=COM3\nPort2=COM1\nPort3=\n"),
                 rig.ini().constData());
        rig.start();
        QCOMPARE(rig.app->benchWindow().ports(), QStringList({"COM3", "COM1"}));

        // A row whose port the file cannot hold (a settings file edited by hand gave it) is
        // left out, and said once.
        rig.app->benchWindow().addPorts({"/dev/odd\nPort=COM9"});
        rig.window().close();
        QVERIFY2(rig.ini().endsWith("\n[Bench]\nPort1=COM3\nPort2=COM1\nPort3=\n"),
                 rig.ini().constData());
        QCOMPARE(rig.dialogs.texts(),
                 QStringList({"The bench's row for /dev/odd\\x0APort=COM9 is not kept for the "
                              "next start: its name holds a line break, which the settings file "
                              "cannot hold."}));
        rig.dialogs.clear();
        rig.start();
        QCOMPARE(rig.app->benchWindow().ports(), QStringList({"COM3", "COM1"}));

        // Not saved: the section stays as it was.
        rig.app->benchWindow().addPorts({"COM4"});
        rig.action("saveSettingsAction")->trigger();
        rig.window().close();
        QVERIFY(rig.ini().endsWith("\n[Bench]\nPort1=COM3\nPort2=COM1\nPort3=\n"));

        // A bench that never had a row adds nothing to the file.
        MainRig fresh;
        fresh.start();
        fresh.window().close();
        QVERIFY(!fresh.ini().contains("[Bench]"));
    }

    // A damaged file is refused before any radio is switched on: the page write's message
    // once, as for one radio, and no port opened.
    void damagedFileTouchesNoRadio() {
        BenchRig rig(
            ":101080000102030405060708090A0B0C0D0E0F10D8\r\n"
            ":10109000000102030405060708090A0B0C0D0E0F00\r\n:00000001FF\r\n");
        rig.bench().addPorts({"COM1", "COM2"});
        rig.button("startButton")->click();
        rig.scheduler.advance(1000);
        QCOMPARE(rig.dialogs.entries().size(), std::size_t(1));
        QVERIFY(rig.dialogs.texts()[0].startsWith("RADIO.OBJ line 2: checksum"));
        for (const auto& r : rig.benchRadios) {
            QVERIFY(r->faults->log(testing::FaultyDriver::Call::OpenComm).isEmpty());
        }
        QCOMPARE(rig.bench().rowState(0), QString("waiting"));
        QVERIFY(find<programmer::ElidedLabel>(rig.bench(), "statusLine")
                    ->text()
                    .contains("No radio was started: RADIO.OBJ line 2: checksum"));
        QVERIFY(rig.record().empty());
    }

    // However fast the radios go, a row is drawn at most every 100 ms.
    void rowsAreRedrawnAtMostEvery100Ms() {
        BenchRig rig;
        rig.bench().addPorts({"COM1", "COM2", "COM3", "COM4"});
        std::map<int, std::vector<platform::TimeNs>> drawn;
        connect(rig.list()->model(), &QAbstractItemModel::dataChanged, &rig.bench(),
                [&](const QModelIndex& from, const QModelIndex& to) {
                    for (int row = from.row(); row <= to.row(); ++row) {
                        auto& times = drawn[row];
                        if (times.empty() || times.back() != rig.scheduler.now()) {
                            times.push_back(rig.scheduler.now());
                        }
                    }
                });
        rig.button("startButton")->click();
        QVERIFY(rig.runUntilIdle());
        QCOMPARE(drawn.size(), std::size_t(4));
        for (const auto& [row, times] : drawn) {
            // A run of about 7 s is drawn often enough to follow, and never more often.
            QVERIFY2(times.size() > 20, qPrintable(QString::number(times.size())));
            for (std::size_t i = 1; i < times.size(); ++i) {
                QVERIFY(times[i] - times[i - 1] >= platform::ms(BenchWindow::kRedrawMs));
            }
        }
    }

    // Sixteen rows at the window's first size, on a screen of 1280 x 800, without a scroll
    // bar; more rows scroll.
    void sixteenRowsFitAndMoreScroll() {
        MainRig rig;
        rig.start();
        BenchWindow& bench = rig.app->benchWindow();
        QStringList ports;
        for (int i = 0; i < 20; ++i) {
            ports << QStringLiteral("/dev/ttyUSB%1").arg(i);
        }
        bench.addPorts(ports.mid(0, 16));
        bench.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bench));
        QVERIFY2(bench.frameGeometry().width() <= 1280 && bench.frameGeometry().height() <= 760,
                 qPrintable(QString("%1 x %2")
                                .arg(bench.frameGeometry().width())
                                .arg(bench.frameGeometry().height())));
        QTreeWidget* list = find<QTreeWidget>(bench, "radioList");
        QCoreApplication::processEvents();
        QVERIFY(!list->verticalScrollBar()->isVisible());
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        bench.addPorts(ports.mid(16));
        QCoreApplication::processEvents();
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QCOMPARE(list->verticalScrollBar()->maximum(), 4);
    }

    // The keyboard reaches every control with Tab, in the order they stand; the arrows move
    // through the rows, and each control's access key presses it.
    void everyControlByKeyboard() {
        BenchRig rig;
        rig.bench().addPorts({"COM1", "COM2"});
        rig.bench().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.bench()));
        QTreeWidget* list = rig.list();
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(list->selectedItems().size(), 2);
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // Cancel waits for a radio that runs.
        QCOMPARE(order, QStringList({"addButton", "removeButton", "startButton", "closeButton",
                                     "radioList", "addButton"}));
        // A button pressed by its key is let go a moment later, in the message loop.
        QTest::keyClick(rig.bench().windowHandle(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(rig.bench().isRunning());
        rig.scheduler.advance(1000);
        QTest::keyClick(rig.bench().windowHandle(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!rig.bench().isRunning());
        QTest::keyClick(rig.bench().windowHandle(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(rig.bench().rowCount(), 0);
    }

    // Add Port: several ports and devices at once, and a typed path; a port on the bench is
    // not offered again, and a name that is no port is refused.
    void addPortTakesSeveralAtOnce() {
        MainRig rig;
        rig.devices->found.push_back({QStringLiteral("/dev/ttyUSB0"),
                                      QStringLiteral("USB serial"),
                                      {},
                                      {},
                                      std::nullopt,
                                      std::nullopt});
        rig.start();
        BenchWindow& bench = rig.app->benchWindow();
        bench.addPorts({"COM2"});
        auto* dialog = find<programmer::AddPortDialog>(bench, "addPortDialog");
        QListWidget* list = find<QListWidget>(*dialog, "portList");
        QLineEdit* path = find<QLineEdit>(*dialog, "pathEdit");
        shelltest::whenModal(dialog, [&] {
            const auto item = [&](const QString& port) -> QListWidgetItem* {
                for (int i = 0; i < list->count(); ++i) {
                    if (list->item(i)->data(Qt::UserRole).toString() == port) {
                        return list->item(i);
                    }
                }
                return nullptr;
            };
            QVERIFY(item("COM2") && !(item("COM2")->flags() & Qt::ItemIsEnabled));
            item("COM4")->setCheckState(Qt::Checked);
            item("/dev/ttyUSB0")->setCheckState(Qt::Checked);
            // Refused, the dialog staying open: no port, and a path pasted with what follows
            // it, which the settings file would read back as a key of its own.
            for (const char* typed : {"relative/path", "/dev/pts/9\nPort=COM9"}) {
                path->setText(QString::fromUtf8(typed));
                find<QPushButton>(*dialog, "okButton")->click();
                QVERIFY(dialog->isVisible());
            }
            // Checked and typed too: one row.
            path->setText(" /dev/ttyUSB0 ");
            find<QPushButton>(*dialog, "okButton")->click();
        });
        find<QPushButton>(bench, "addButton")->click();
        QCOMPARE(bench.ports(), QStringList({"COM2", "COM4", "/dev/ttyUSB0"}));
        QCOMPARE(rig.dialogs.texts(),
                 QStringList({"relative/path is neither COM1 to COM4 nor the path of a device.",
                              "The device path holds a line break; the settings file cannot "
                              "keep it."}));
#ifdef Q_OS_WIN
        // Windows reads a port's name in any letters: typed or from the settings file, it is
        // the port, once.
        shelltest::whenModal(dialog, [&] {
            path->setText("com3");
            find<QPushButton>(*dialog, "okButton")->click();
        });
        find<QPushButton>(bench, "addButton")->click();
        bench.addPorts({"com2", "COM3", "\\\\.\\COM9", "\\\\.\\com9", "com9"});
        QCOMPARE(bench.ports(), QStringList({"COM2", "COM4", "/dev/ttyUSB0", "COM3",
                                             "\\\\.\\COM9"}));
#endif
    }

    // Radio, Program in the main window is a run of the record too, in it before the status
    // line says how it ended. Run Record shows the record newest first, filtered by outcome
    // and by file; Open Folder shows the record's folder.
    void theRecordShowsEveryRunNewestFirst() {
        BenchRig rig;
        const auto programOnce = [&] {
            programmer::ProgrammingWindow& radCom = rig.app->programmingWindow();
            QPushButton* ok = find<QPushButton>(radCom, "okButton");
            shelltest::whenModal(&radCom, [&] {
                rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
                ok->click();
                rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60'000);
            });
            rig.action("programAction")->trigger();
        };
        QString statusWhenRecorded;
        connect(&rig.app->record(), &RunRecord::appended, &rig.app->record(),
                [&] { statusWhenRecorded = rig.window().statusLine(); });
        programOnce();
        QCOMPARE(statusWhenRecorded, QString());
        QVERIFY(rig.window().statusLine().startsWith("RADIO.OBJ programmed on COM1, 4 pages"));
        // A bench run of another file, one radio of which stops.
        QVERIFY(writeFile(rig.dir.filePath("OTHER.OBJ"), shortFile()));
        rig.files.choose(rig.dir.filePath("OTHER.OBJ"));
        rig.action("openAction")->trigger();
        rig.prepareBenchRadio = [](BenchRadio& r) {
            r.radio.setFault(radiosim::Fault::NoHeaderAck, 40);
        };
        rig.bench().addPorts({"COM2"});
        rig.button("startButton")->click();
        QVERIFY(rig.runUntilIdle());

        programmer::RunRecordWindow& view = rig.app->recordWindow();
        rig.action("recordAction")->trigger();
        QVERIFY(view.isVisible());
        auto* runs = find<QTreeWidget>(view, "runList");
        QCOMPARE(runs->topLevelItemCount(), 2);
        const auto column = [](RunRecord::Column c) {
            const auto& shown = programmer::RunRecordWindow::shownColumns();
            return int(std::find(shown.begin(), shown.end(), c) - shown.begin());
        };
        QCOMPARE(runs->topLevelItem(0)->text(column(RunRecord::Port)), QString("COM2"));
        QCOMPARE(runs->topLevelItem(0)->text(column(RunRecord::Message)),
                 QString("Stopped at page 40: Time out error 1!"));
        QCOMPARE(runs->topLevelItem(1)->text(column(RunRecord::Outcome)), QString("done"));
        QCOMPARE(runs->topLevelItem(1)->text(column(RunRecord::Duration)).count(':'), 1);
        QVERIFY(runs->topLevelItem(1)->toolTip(0).contains(
            "Object file SHA-256: " + RunRecord::fileSha256(rig.dir.filePath("RADIO.OBJ"))));

        auto* outcome = find<QComboBox>(view, "outcomeFilter");
        auto* file = find<QComboBox>(view, "fileFilter");
        outcome->setCurrentIndex(outcome->findData("done"));
        QCOMPARE(view.shownRuns(), 1);
        outcome->setCurrentIndex(0);
        QCOMPARE(file->count(), 3);  // all files, then each, newest first
        QCOMPARE(file->itemData(1).toString(),
                 QDir::toNativeSeparators(rig.dir.filePath("OTHER.OBJ")));
        file->setCurrentIndex(2);
        QCOMPARE(view.shownRuns(), 1);
        QCOMPARE(runs->topLevelItem(0)->text(column(RunRecord::Port)), QString("COM1"));

        // A run that ends while the view is up is in it at once, through the filters.
        file->setCurrentIndex(0);
        rig.button("startButton")->click();
        QVERIFY(rig.runUntilIdle());
        QCOMPARE(view.shownRuns(), 3);

        find<QPushButton>(view, "openFolderButton")->click();
        QCOMPARE(rig.openedFolders, QStringList({QFileInfo(rig.recordPath).absolutePath()}));
        QTest::keyClick(runs, Qt::Key_Escape);
        QVERIFY(!view.isVisible());
    }

    // A run recorded while the view is up comes in at the top, through the filters, without
    // the record being read again: a line that another program added meanwhile is shown
    // at the next opening.
    void theRecordViewTakesEachNewRun() {
        MainRig rig;
        RunRecord record(rig.recordPath, rig.scheduler, RunRecord::Writing::OnTheLoop);
        const auto run = [](const QString& port, const QString& outcome, const QString& file) {
            QStringList f;
            for (int c = 0; c < RunRecord::ColumnCount; ++c) {
                f << QString();
            }
            f[RunRecord::Port] = port;
            f[RunRecord::Outcome] = outcome;
            f[RunRecord::ObjectFile] = file;
            return f;
        };
        QCOMPARE(record.appendFields(run("COM1", "done", "A.OBJ")), QString());
        programmer::RunRecordWindow view(record, {});
        view.show();
        auto* runs = find<QTreeWidget>(view, "runList");
        auto* outcome = find<QComboBox>(view, "outcomeFilter");
        auto* file = find<QComboBox>(view, "fileFilter");
        auto* status = find<programmer::ElidedLabel>(view, "statusLine");
        outcome->setCurrentIndex(outcome->findData("done"));
        QCOMPARE(view.shownRuns(), 1);

        QFile other(rig.recordPath);
        QVERIFY(other.open(QIODevice::Append));
        other.write(RunRecord::csvLine(run("COM9", "done", "OTHER.OBJ")));
        other.close();
        const auto told = [](const QString&) {};
        record.appendFields(run("COM2", "stopped", "B.OBJ"), nullptr, told);
        QCOMPARE(view.shownRuns(), 1);
        QVERIFY2(status->text().startsWith("1 of 2 runs shown"), qPrintable(status->text()));
        QCOMPARE(file->count(), 3);  // all files, then each, newest first
        QCOMPARE(file->itemData(1).toString(), QString("B.OBJ"));
        QCOMPARE(outcome->currentData().toString(), QString("done"));
        record.appendFields(run("COM3", "done", "A.OBJ"), nullptr, told);
        QCOMPARE(view.shownRuns(), 2);
        const auto& shown = programmer::RunRecordWindow::shownColumns();
        const int port =
            int(std::find(shown.begin(), shown.end(), RunRecord::Port) - shown.begin());
        QCOMPARE(runs->topLevelItem(0)->text(port), QString("COM3"));
        QCOMPARE(file->itemData(1).toString(), QString("A.OBJ"));

        view.close();
        view.show();
        QCOMPARE(view.shownRuns(), 3);
        QCOMPARE(runs->topLevelItem(1)->text(port), QString("COM9"));
    }

    // A record that another program holds keeps no row waiting: each row says how its radio
    // went once the radio is off, and what became of the record comes after, in the status
    // line, when the record has been tried for long enough.
    void aHeldRecordKeepsNoRowWaiting() {
        BenchRig rig;
        QVERIFY(writeFile(rig.recordPath, QByteArray()));
        testing::HeldRecordLock lock(rig.recordPath);
        QVERIFY(lock.held());
        rig.bench().addPorts({"COM1", "COM2"});
        rig.button("startButton")->click();
        QVERIFY(rig.scheduler.advanceUntil(
            [&] { return !rig.bench().isRunning(); }, 60'000));
        rig.scheduler.advance(BenchWindow::kRedrawMs);
        QCOMPARE(rig.bench().rowState(0), QString("done"));
        QCOMPARE(rig.bench().rowState(1), QString("done"));
        auto* status = find<programmer::ElidedLabel>(rig.bench(), "statusLine");
        QCOMPARE(status->text(), QString("2 radios: 2 done"));
        rig.scheduler.advanceNs(platform::RecordWriter::kHeldFor + platform::ms(100));
        QVERIFY2(status->text().contains("is held by another program"), qPrintable(status->text()));
        QCOMPARE(rig.bench().rowState(0), QString("done"));
        QVERIFY(rig.record().empty());
    }

    // A record that cannot be written is said once, after the run's end in the main window's
    // status line and in the bench window's; the runs go on as they would.
    void anUnwritableRecordIsSaidOnceInTheStatusLines() {
        MainRig rig;
        QVERIFY(QDir().mkpath(rig.recordPath));  // a folder where the record would go
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        QVERIFY(writeFile(rig.dir.filePath("RADIO.OBJ"), shortFile()));
        programmer::RadLoad& app = rig.start();
        rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
        rig.action("openAction")->trigger();
        programmer::ProgrammingWindow& radCom = app.programmingWindow();
        QPushButton* ok = find<QPushButton>(radCom, "okButton");
        const auto programOnce = [&] {
            shelltest::whenModal(&radCom, [&] {
                rig.scheduler.advanceUntil([&] { return ok->isVisible(); }, 5000);
                ok->click();
                rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60'000);
            });
            rig.action("programAction")->trigger();
        };
        programOnce();
        const QString said = rig.window().statusLine();
        QVERIFY2(said.startsWith("RADIO.OBJ programmed on COM1, ") &&
                     said.contains("(The run record " + QDir::toNativeSeparators(rig.recordPath) +
                                   " cannot be written: it is a directory, not a file"),
                 qPrintable(said));
        programOnce();
        QVERIFY(!rig.window().statusLine().contains("run record"));
        QVERIFY(rig.dialogs.entries().empty());

        // The bench's own record is the same: said there once for the first of its runs.
        MainRig other;
        QVERIFY(QDir().mkpath(other.recordPath));
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", other.dir.filePath("boot.obj"));
        QVERIFY(writeFile(other.dir.filePath("RADIO.OBJ"), shortFile()));
        other.start();
        other.files.choose(other.dir.filePath("RADIO.OBJ"));
        other.action("openAction")->trigger();
        BenchWindow& bench = other.app->benchWindow();
        bench.addPorts({"COM1", "COM2"});
        find<QPushButton>(bench, "startButton")->click();
        QVERIFY(other.scheduler.advanceUntil([&] { return !bench.isRunning(); }, 60'000));
        other.scheduler.advance(BenchWindow::kRedrawMs);
        const QString status = find<programmer::ElidedLabel>(bench, "statusLine")->text();
        QCOMPARE(status.count("The run record"), 1);
        QVERIFY2(status.startsWith("2 radios: 2 done. The run record "), qPrintable(status));
        QCOMPARE(bench.rowState(0), QString("done"));
        QCOMPARE(bench.rowState(1), QString("done"));
    }
};

QTEST_MAIN(TestBenchWindow)
#include "test_bench_window.moc"
