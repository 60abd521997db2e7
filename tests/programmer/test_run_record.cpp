// The run record's file: its lines as a spreadsheet reads them (RFC 4180, a field that would be
// a formula kept as text), the fields of a run's end, where the record is, what a record that
// cannot be written, is held by another program or is not RADLOAD's gives, and the table
// --record-show prints.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "platform/IniFile.h"
#include "platform/QtScheduler.h"
#include "platform/VirtualScheduler.h"
#include "programmer/Locations.h"
#include "programmer/RunRecord.h"
#include "tests/HeldRecordLock.h"

using programmer::RunRecord;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

loader::RunEnd doneEnd() {
    loader::RunEnd end;
    end.outcome = loader::RunOutcome::Done;
    end.message = QStringLiteral("done");
    end.page = 511;
    end.file = QStringLiteral("RADIO.OBJ");
    end.port = QStringLiteral("COM3");
    end.pagesWritten = 49;
    end.elapsed = platform::ms(15'400);
    end.objectFileSha256 = QByteArray(32, '\x11');
    end.bootFileSha256 = QByteArray(32, '\x22');
    return end;
}

}  // namespace

class TestRunRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each field as the line holds it, and back as it was.
    void fieldsAreWrittenAsASpreadsheetReadsThem_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << "COM3" << QByteArray("COM3");
        QTest::newRow("empty") << "" << QByteArray("");
        QTest::newRow("comma") << "49 pages, 0:15" << QByteArray("\"49 pages, 0:15\"");
        QTest::newRow("quote") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
        QTest::newRow("line break")
            << "Boot file damaged\nline 2" << QByteArray("\"Boot file damaged\nline 2\"");
        QTest::newRow("UTF-8") << QString::fromUtf8("/home/jürgen/FUNK.OBJ")
                               << QByteArray("/home/j\xC3\xBCrgen/FUNK.OBJ");
        // What a spreadsheet would take for a formula stays text.
        QTest::newRow("=") << "=HYPERLINK(\"http://x\",\"y\").OBJ"
                           << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\").OBJ\"");
        QTest::newRow("+") << "+1" << QByteArray("\"'+1\"");
        QTest::newRow("-") << "-2+3" << QByteArray("\"'-2+3\"");
        QTest::newRow("@") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
        QTest::newRow("tab") << "\t=1" << QByteArray("\"'\t=1\"");
        QTest::newRow("CR") << "\r=1" << QByteArray("\"'\r=1\"");
        // One that starts with the guard itself, so that it reads back as it was.
        QTest::newRow("apostrophe") << "'quoted" << QByteArray("\"''quoted\"");
        QTest::newRow("= later") << "a=b" << QByteArray("a=b");
    }
    void fieldsAreWrittenAsASpreadsheetReadsThem() {
        QFETCH(QString, field);
        QFETCH(QByteArray, written);
        const QStringList fields{"first", field, "last"};
        const QByteArray line = RunRecord::csvLine(fields);
        QCOMPARE(line, "first," + written + ",last\r\n");
        const std::vector<QStringList> back =
            RunRecord::parse(RunRecord::byteOrderMark() + RunRecord::headingLine() + line, nullptr);
        QCOMPARE(back.size(), std::size_t(1));
        QCOMPARE(back[0], fields);
    }

    // A run's end as its line gives it: the start from the run's own time, the outcome as a
    // word and the end's summary, the hashes of what the run read.
    void fieldsOfARunsEnd() {
        const QDateTime ended(QDate(2024, 5, 17), QTime(14, 3, 22), QTimeZone(2 * 3600));
        programmer::RunFacts facts;
        facts.objectFile = QStringLiteral("/shop/fw/RADIO.OBJ");
        facts.bootFile = QStringLiteral("/shop/fw/boot.obj");
        facts.retain = false;
        facts.device = QStringLiteral("/dev/ttyUSB2");
        const QStringList f = RunRecord::fields(doneEnd(), facts, ended);
        QCOMPARE(f.size(), int(RunRecord::ColumnCount));
        QCOMPARE(f[RunRecord::Start], QString("2024-05-17T14:03:06+02:00"));
        QCOMPARE(f[RunRecord::End], QString("2024-05-17T14:03:22+02:00"));
        QCOMPARE(f[RunRecord::Version], QString(VORLIX_VERSION));
        QCOMPARE(f[RunRecord::ObjectFile], QDir::toNativeSeparators("/shop/fw/RADIO.OBJ"));
        QCOMPARE(f[RunRecord::ObjectFileSha256], QString("11").repeated(32));
        QCOMPARE(f[RunRecord::BootFileSha256], QString("22").repeated(32));
        QCOMPARE(f[RunRecord::Retain], QString("off"));
        QCOMPARE(f[RunRecord::Port], QString("COM3"));
        QCOMPARE(f[RunRecord::Device], QString("/dev/ttyUSB2"));
        QCOMPARE(f[RunRecord::Outcome], QString("done"));
        QCOMPARE(f[RunRecord::Message], QString("RADIO.OBJ programmed on COM3, 49 pages, 0:15"));
        QCOMPARE(f[RunRecord::PagesWritten], QString("49"));
        QCOMPARE(f[RunRecord::Duration], QString("15"));
        QVERIFY(!f[RunRecord::Computer].isEmpty());

        // West of Greenwich, a cancelled run, and files read from the disk where the run read
        // none of them.
        QTemporaryDir dir;
        QFile boot(dir.filePath("boot.obj"));
        QVERIFY(boot.open(QIODevice::WriteOnly));
        boot.write(":00000001FF\r\n");
        boot.close();
        loader::RunEnd cancelled;
        cancelled.outcome = loader::RunOutcome::Cancelled;
        cancelled.message = QStringLiteral("SIGTERM received");
        cancelled.port = QStringLiteral("COM1");
        facts.bootFile = dir.filePath("boot.obj");
        facts.objectFile = dir.filePath("gone.obj");
        facts.retain = true;
        const QStringList c = RunRecord::fields(
            cancelled, facts, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(-12600)));
        QCOMPARE(c[RunRecord::End], QString("2024-01-02T03:04:05-03:30"));
        QCOMPARE(c[RunRecord::Outcome], QString("cancelled"));
        QCOMPARE(c[RunRecord::Message], QString("Cancelled before programming: SIGTERM received"));
        QCOMPARE(c[RunRecord::Retain], QString("on"));
        QCOMPARE(c[RunRecord::ObjectFileSha256], QString());
        QCOMPARE(
            c[RunRecord::BootFileSha256],
            QString(
                QCryptographicHash::hash(":00000001FF\r\n", QCryptographicHash::Sha256).toHex()));
        loader::RunEnd stopped = cancelled;
        stopped.outcome = loader::RunOutcome::Timeout;
        QCOMPARE(
            RunRecord::fields(stopped, facts, QDateTime::currentDateTime())[RunRecord::Outcome],
            QString("stopped"));
    }

    // A record that cannot be written, or is not RADLOAD's, is said once, naming the file;
    // what is there stays as it was. A record that can be written again takes the runs
    // again, unsaid.
    void aRecordThatCannotTakeTheRunIsSaidOnce() {
        QTemporaryDir dir;
        programmer::RunFacts facts;
        const QString folder = dir.filePath("runs.csv");
        QVERIFY(QDir().mkdir(folder));
        RunRecord intoFolder(folder);
        const QString said = intoFolder.append(doneEnd(), facts);
        QVERIFY2(said.startsWith("The run record " + QDir::toNativeSeparators(folder) +
                                 " cannot be written: it is a directory, not a file"),
                 qPrintable(said));
        QCOMPARE(intoFolder.append(doneEnd(), facts), QString());

        const QString sheet = dir.filePath("budget.csv");
        QFile f(sheet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("name,amount\r\nrent,900\r\n");
        f.close();
        RunRecord notOurs(sheet);
        QSignalSpy appended(&notOurs, &RunRecord::appended);
        QVERIFY2(notOurs.append(doneEnd(), facts)
                     .contains(QDir::toNativeSeparators(sheet) + " is not RADLOAD's"),
                 "");
        QCOMPARE(readAll(sheet), QByteArray("name,amount\r\nrent,900\r\n"));
        QVERIFY(notOurs.read().problem.contains("its first line is not the heading"));
        QVERIFY(QFile::remove(sheet));
        QCOMPARE(notOurs.append(doneEnd(), facts), QString());
        QCOMPARE(appended.count(), 1);
        QCOMPARE(notOurs.read().lines.size(), std::size_t(1));
    }

    // A record that a spreadsheet saved with LF line ends, with or without the byte order
    // mark, is RADLOAD's all the same: it is read, and takes the next run with its own line end.
    void aRecordSavedWithLfLineEndsIsOurs_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("with the mark") << RunRecord::byteOrderMark();
        QTest::newRow("without the mark") << QByteArray();
    }
    void aRecordSavedWithLfLineEndsIsOurs() {
        QFETCH(QByteArray, mark);
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        const QByteArray lf = RunRecord::headingLine().chopped(2) + "\n" + "a,b,c\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mark + lf);
        f.close();
        RunRecord record(path);
        QCOMPARE(record.read().lines.size(), std::size_t(1));
        QCOMPARE(record.appendFields({"d", "e"}), QString());
        QCOMPARE(readAll(path), mark + lf + "d,e\n");
        const RunRecord::Contents contents = record.read();
        QCOMPARE(contents.problem, QString());
        QCOMPARE(contents.lines.size(), std::size_t(2));
        QCOMPARE(contents.lines[1], QStringList({"d", "e"}));
    }

    // What is said of a record names it as it is, whatever its name holds.
    void aRecordsNameIsSaidAsItIs() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs%1.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(64 * 1024 * 1024 + 1));
        f.close();
        QCOMPARE(RunRecord(path).read().problem,
                 "The run record " + QDir::toNativeSeparators(path) +
                     " is larger than 64 MiB, too large to be read");
    }

    // A record that another program holds never holds up the loop: the line waits for it off
    // the loop while the scheduler's callbacks go on, and goes in once the lock is let go,
    // before it is said to be in. The record's end waits for a line still on its way.
    void aHeldRecordHoldsUpNoCallback() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        QCOMPARE(RunRecord(path).appendFields({"first"}), QString());
        platform::QtScheduler scheduler;
        int ticks = 0;
        platform::Scheduler::Handle next = 0;
        std::function<void()> tick = [&] {
            ++ticks;
            next = scheduler.schedule(platform::ms(10), tick);
        };
        next = scheduler.schedule(0, tick);
        QObject context;
        {
            testing::HeldRecordLock lock(path);
            QVERIFY(lock.held());
            RunRecord record(path, scheduler);
            QSignalSpy appended(&record, &RunRecord::appended);
            bool told = false;
            QString problem = QStringLiteral("-");
            record.appendFields({"second"}, &context, [&](const QString& said) {
                told = true;
                problem = said;
            });
            QTRY_VERIFY(ticks >= 20);
            QVERIFY(!told);
            QCOMPARE(appended.count(), 0);
            QCOMPARE(record.read().lines.size(), std::size_t(1));
            lock.release();
            QTRY_VERIFY(told);
            QCOMPARE(problem, QString());
            QCOMPARE(appended.count(), 1);
            QCOMPARE(appended[0][0].toStringList(), QStringList({"second"}));
            QCOMPARE(record.read().lines.size(), std::size_t(2));
        }
        {
            testing::HeldRecordLock lock(path);
            QVERIFY(lock.held());
            auto record = std::make_unique<RunRecord>(path, scheduler);
            record->appendFields({"third"}, &context, [](const QString&) {});
            lock.release();
            record.reset();
        }
        scheduler.cancel(next);
        const std::vector<QStringList> lines = RunRecord(path).read().lines;
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(lines[2], QStringList({"third"}));
    }

    // A record that another program holds is tried again every 50 ms for 5 s, on the
    // scheduler's time, the lines behind the first waiting in their order: a lock let go
    // within that time takes every line; one held for longer is said for each run it keeps
    // out (its port with nothing in it acting on a terminal), and the record stays as it was.
    void aHeldRecordIsWaitedForFiveSeconds() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        QCOMPARE(RunRecord(path).appendFields({"first"}), QString());
        platform::VirtualScheduler scheduler;
        RunRecord record(path, scheduler, RunRecord::Writing::OnTheLoop);
        QStringList told;
        const auto append = [&](const QString& port) {
            QStringList f;
            for (int c = 0; c < RunRecord::ColumnCount; ++c) {
                f << QString();
            }
            f[RunRecord::Port] = port;
            record.appendFields(f, nullptr,
                                [&told, port](const QString& said) { told << port + ": " + said; });
        };
        auto lock = std::make_unique<testing::HeldRecordLock>(path);
        QVERIFY(lock->held());
        append("COM1");
        scheduler.advance(1000);
        append("COM2");
        scheduler.advance(3000);
        QCOMPARE(told, QStringList());
        lock.reset();
        scheduler.advance(50);
        QCOMPARE(told, QStringList({"COM1: ", "COM2: "}));
        const std::vector<QStringList> lines = record.read().lines;
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(lines[1][RunRecord::Port], QString("COM1"));
        QCOMPARE(lines[2][RunRecord::Port], QString("COM2"));

        told.clear();
        lock = std::make_unique<testing::HeldRecordLock>(path);
        QVERIFY(lock->held());
        const QByteArray before = readAll(path);
        append("COM3");
        scheduler.advance(4999);
        QCOMPARE(told, QStringList());
        scheduler.advance(1);
        const QString held = "The run record " + QDir::toNativeSeparators(path) +
                             " is held by another program: the run on %1 is not recorded in it";
        QCOMPARE(told, QStringList({"COM3: " + held.arg("COM3")}));
        append("COM4\x1b[2J");
        scheduler.advance(5000);
        QCOMPARE(told, QStringList({"COM3: " + held.arg("COM3"),
                                    "COM4\x1b[2J: " + held.arg("COM4\\x1B[2J")}));
        QCOMPARE(readAll(path), before);
    }

    // Where the record is: the file given, else the settings file's choice (a relative name
    // from the settings file's folder), else radload-runs.csv in the user's data folder.
    void whereTheRecordIs_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");  // relative to the test's folder
        QTest::newRow("given") << "mine.csv" << QByteArray("[Record]\nFile=/x/shop.csv\n")
                               << "mine.csv";
        QTest::newRow("settings file")
            << "" << QByteArray("[Record]\nFile=shop/runs.csv\n") << "config/shop/runs.csv";
        QTest::newRow("default") << "" << QByteArray("[Options]\nPort=COM1\n")
#ifdef Q_OS_WIN
                                 << "local/VORLIX/radload-runs.csv";
#else
                                 << "data/vorlix/radload-runs.csv";
#endif
    }
    void whereTheRecordIs() {
        QFETCH(QString, given);
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString iniPath = dir.filePath("config/RADLOAD.INI");
        QVERIFY(QDir().mkpath(dir.filePath("config")));
        QFile f(iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        const char* variable =
#ifdef Q_OS_WIN
            "LOCALAPPDATA";
        const QByteArray data = QDir::toNativeSeparators(dir.filePath("local")).toLocal8Bit();
#else
            "XDG_DATA_HOME";
        const QByteArray data = dir.filePath("data").toLocal8Bit();
#endif
        const QByteArray saved = qgetenv(variable);
        qputenv(variable, data);
        const QString startDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString path = programmer::runRecordPath(iniPath, given);
        QDir::setCurrent(startDir);
        qputenv(variable, saved);
        QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(dir.filePath(expected)));
    }

    // --record-show: the last runs, oldest first, a column for each thing a technician looks
    // for; nothing the record holds acts on the terminal.
    void tableOfTheLastRuns() {
        std::vector<QStringList> lines;
        for (int i = 0; i < 3; ++i) {
            QStringList f;
            for (int c = 0; c < RunRecord::ColumnCount; ++c) {
                f << QString();
            }
            f[RunRecord::End] = QStringLiteral("2024-05-17T14:0%1:22+02:00").arg(i);
            f[RunRecord::Port] = QStringLiteral("COM%1").arg(i + 1);
            f[RunRecord::Device] = QStringLiteral("/dev/ttyUSB%1").arg(i);
            f[RunRecord::ObjectFile] = QStringLiteral("/shop/fw/RADIO\x1b[2J.OBJ");
            f[RunRecord::Outcome] = i == 1 ? QStringLiteral("stopped") : QStringLiteral("done");
            f[RunRecord::Message] = QStringLiteral("Stopped at page 36: Time out error 2!");
            f[RunRecord::PagesWritten] = QString::number(10 * i);
            f[RunRecord::Duration] = QString::number(75 + i);
            lines.push_back(f);
        }
        const QStringList table =
            programmer::runRecordTable(lines, 2).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(table.size(), 3);
        QVERIFY(
            table[0].contains(QRegularExpression("^end +port +device +file +outcome +pages "
                                                 "+time$")));
        QVERIFY2(table[1].contains(QRegularExpression(
                     "^2024-05-17 14:01:22  COM2  /dev/ttyUSB1  RADIO\\\\x1B\\[2J\\.OBJ  Stopped "
                     "at page 36: Time out error 2!  +10  1:16$")),
                 qPrintable(table[1]));
        QVERIFY2(table[2].contains(QRegularExpression("  COM3  .*  done  +20  1:17$")),
                 qPrintable(table[2]));
    }
};

QTEST_GUILESS_MAIN(TestRunRecord)
#include "test_run_record.moc"
