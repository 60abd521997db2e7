// A file of records that several programs append to at once: each line goes in whole, after
// the heading the first append gives the file, never into a file whose first line is another
// heading, and never into anything that is no regular file; a file that another program holds
// locked is not waited for.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/RecordFile.h"
#include "tests/HeldRecordLock.h"
#include "tests/SpecialFiles.h"

using platform::RecordFile;

namespace {

const QByteArray kMark("\xEF\xBB\xBF");
const QByteArray kHeading("when,who,what\r\n");

RecordFile::Outcome append(const QString& path, const QByteArray& line) {
    return RecordFile::append(path, kMark, kHeading, line);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writer w's line n: long enough (some over a page) that a write cut in two would show.
QByteArray writerLine(int w, int n) {
    const int length = 40 + (n * 97 + w * 31) % 9000;
    return QStringLiteral("%1,%2,").arg(w).arg(n).toLatin1() + QByteArray(length, char('a' + w)) +
           "\r\n";
}

// The test's program appends for a writer of its own when started so: --append PATH W N. A
// file that another writer holds is tried again until it takes the line.
int appendAsWriter(const QStringList& args) {
    const QString path = args[2];
    const int w = args[3].toInt();
    const int lines = args[4].toInt();
    for (int n = 0; n < lines; ++n) {
        RecordFile::Result result = RecordFile::Result::Held;
        while ((result = append(path, writerLine(w, n)).result) == RecordFile::Result::Held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (result != RecordFile::Result::Appended) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

class TestRecordFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the file holds after one append, by what it held before.
    void appendsAfterWhatTheFileHolds_data() {
        QTest::addColumn<QByteArray>("before");  // "-" for no file
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("after");
        const QByteArray line("1,me,it\r\n");
        const auto appended = static_cast<int>(RecordFile::Result::Appended);
        QTest::newRow("no file") << QByteArray("-") << appended << kMark + kHeading + line;
        QTest::newRow("empty file") << QByteArray() << appended << kMark + kHeading + line;
        QTest::newRow("ours") << kMark + kHeading + "0,x,y\r\n"
                              << appended << kMark + kHeading + "0,x,y\r\n" + line;
        // A spreadsheet that saved it again without the mark.
        QTest::newRow("ours without the mark") << kHeading + "0,x,y\r\n"
                                               << appended << kHeading + "0,x,y\r\n" + line;
        QTest::newRow("last line cut short")
            << kMark + kHeading + "0,x" << appended << kMark + kHeading + "0,x\r\n" + line;
        // A spreadsheet that saved it with LF line ends: the line goes in with the file's own.
        const QByteArray lfHeading("when,who,what\n");
        QTest::newRow("LF line ends") << kMark + lfHeading + "0,x,y\n"
                                      << appended << kMark + lfHeading + "0,x,y\n1,me,it\n";
        QTest::newRow("LF line ends without the mark")
            << lfHeading + "0,x,y\n"
            << appended << lfHeading + "0,x,y\n1,me,it\n";
        QTest::newRow("LF line ends, last line cut short")
            << lfHeading + "0,x" << appended << lfHeading + "0,x\n1,me,it\n";
        QTest::newRow("another heading") << QByteArray("name,amount\r\nrent,900\r\n")
                                         << static_cast<int>(RecordFile::Result::NotOurs)
                                         << QByteArray("name,amount\r\nrent,900\r\n");
        QTest::newRow("shorter than the heading")
            << QByteArray("when") << static_cast<int>(RecordFile::Result::NotOurs)
            << QByteArray("when");
    }
    void appendsAfterWhatTheFileHolds() {
        QFETCH(QByteArray, before);
        QFETCH(int, result);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        // A folder that is not there yet is made.
        const QString path = dir.filePath("shop/records/runs.csv");
        if (before != "-") {
            QVERIFY(QDir().mkpath(dir.filePath("shop/records")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        const RecordFile::Outcome outcome = append(path, "1,me,it\r\n");
        QCOMPARE(static_cast<int>(outcome.result), result);
        QCOMPARE(readAll(path), after);
    }

    // Anything but a regular file is left as it is, with what it is said.
    void specialFilesAreLeftAlone_data() {
        testing::addSpecialColumns();
        testing::addSpecialRows();
    }
    void specialFilesAreLeftAlone() {
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<testing::Special>(special);
        if (!testing::canMake(kind)) {
            QSKIP("cannot be made here");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        QVERIFY(testing::makeSpecial(kind, path));
        const testing::FifoWatchdog watchdog(path);
        const RecordFile::Outcome outcome = append(path, "1,me,it\r\n");
        QCOMPARE(static_cast<int>(outcome.result), static_cast<int>(RecordFile::Result::Failed));
        QCOMPARE(outcome.reason, said);
        QVERIFY(testing::stillSpecial(kind, path));
        QVERIFY(!watchdog.wasReleased());
    }

    // A file another program holds locked is not waited for: the append says so at once and
    // writes nothing, and once the lock is let go the line goes in.
    void aHeldFileIsNotWaitedFor() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        QCOMPARE(static_cast<int>(append(path, "0,x,y\r\n").result),
                 static_cast<int>(RecordFile::Result::Appended));
        const QByteArray before = readAll(path);
        testing::HeldRecordLock lock(path);
        QVERIFY(lock.held());
        const RecordFile::Outcome outcome = append(path, "1,me,it\r\n");
        QCOMPARE(static_cast<int>(outcome.result), static_cast<int>(RecordFile::Result::Held));
        QCOMPARE(readAll(path), before);
        lock.release();
        QCOMPARE(static_cast<int>(append(path, "1,me,it\r\n").result),
                 static_cast<int>(RecordFile::Result::Appended));
        QCOMPARE(readAll(path), before + "1,me,it\r\n");
    }

#ifdef Q_OS_WIN
    // A program that keeps the file open to itself (a spreadsheet on Windows) holds it too.
    void aFileOpenToAnotherProgramAloneIsHeld() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        QCOMPARE(static_cast<int>(append(path, "0,x,y\r\n").result),
                 static_cast<int>(RecordFile::Result::Appended));
        const HANDLE own =
            ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ, 0,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(own != INVALID_HANDLE_VALUE);
        const RecordFile::Outcome outcome = append(path, "1,me,it\r\n");
        ::CloseHandle(own);
        QCOMPARE(static_cast<int>(outcome.result), static_cast<int>(RecordFile::Result::Held));
        QCOMPARE(readAll(path), kMark + kHeading + "0,x,y\r\n");
    }
#endif

    // Eight programs appending at once to one new file: one heading, and every line of
    // every writer whole, once.
    void writersAtOnceNeverMixTheirLines() {
        QTemporaryDir dir;
        const QString path = dir.filePath("runs.csv");
        constexpr int kWriters = 8;
        constexpr int kLines = 150;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(QCoreApplication::applicationFilePath(),
                                  {"--append", path, QString::number(w), QString::number(kLines)});
        }
        for (auto& p : writers) {
            QVERIFY(p->waitForFinished(120'000));
            QCOMPARE(p->exitCode(), 0);
        }
        QByteArray text = readAll(path);
        QVERIFY(text.startsWith(kMark + kHeading));
        text.remove(0, kMark.size() + kHeading.size());
        QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), kWriters * kLines);
        std::vector<int> next(kWriters, 0);
        for (const QByteArray& l : lines) {
            const QList<QByteArray> f = l.split(',');
            QVERIFY(f.size() == 3);
            const int w = f[0].toInt();
            // Each writer's lines in its own order, each exactly as it wrote it.
            QCOMPARE(l + '\n', writerLine(w, next[w]));
            ++next[w];
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--append")) {
        return appendAsWriter(args);
    }
    TestRecordFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_recordfile.moc"
