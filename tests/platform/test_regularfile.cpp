// The check every file of the programs goes through before it is opened: only a regular file
// (for a trace also a terminal) is opened, nothing else is opened in a way that can wait, and
// what was refused is named for what it is.
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/FileName.h"
#include "platform/RegularFile.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

using platform::RegularFile;
using testing::Special;

namespace {

QByteArray contents(RegularFile& file) {
    QFile f;
    if (!f.open(file.takeDescriptor(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return {};
    }
    return f.readAll();
}

}  // namespace

class TestRegularFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Neither a read nor a write (a trace's, terminals allowed) opens it, neither waits, and
    // the file stays as it was.
    void specialFilesAreRefused_data() {
        testing::addSpecialColumns();
        testing::addSpecialRows();
    }
    void specialFilesAreRefused() {
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<Special>(special);
        if (!testing::canMake(kind)) {
            VORLIX_SKIP("root reads any file");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("RADIO.OBJ");
        QVERIFY(testing::makeSpecial(kind, path));
        const testing::FifoWatchdog watchdog(path);

        RegularFile read = RegularFile::openForReading(path);
        QVERIFY(!read.isOpen());
        QCOMPARE(read.reason(), said);
        QVERIFY(read.kind() != RegularFile::Kind::Missing);

        RegularFile written = RegularFile::openForWriting(path, RegularFile::Terminal::Allowed);
        QVERIFY(!written.isOpen());
        QCOMPARE(written.reason(), said);

        QVERIFY(!watchdog.wasReleased());
        QVERIFY(testing::stillSpecial(kind, path));
    }

    // A regular file is read from its start and written from empty; a missing one is named
    // missing with the system's words, and is made by a write.
    void regularAndMissingFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        RegularFile missing = RegularFile::openForReading(path);
        QCOMPARE(missing.kind(), RegularFile::Kind::Missing);
#ifdef Q_OS_WIN
        // The system's words, without their full stop.
        QString said = qt_error_string(ERROR_FILE_NOT_FOUND).trimmed();
        if (said.endsWith('.')) {
            said.chop(1);
        }
        QCOMPARE(missing.reason(), said);
#else
        QCOMPARE(missing.reason(), QStringLiteral("No such file or directory"));
#endif
        QCOMPARE(RegularFile::openForReading(dir.filePath("no/folder/t.txt")).kind(),
                 RegularFile::Kind::Missing);

        RegularFile created = RegularFile::openForWriting(path);
        QVERIFY(created.isOpen());
        QVERIFY(::write(created.descriptor(), "old text", 8) == 8);
        RegularFile emptied = RegularFile::openForWriting(path);
        QVERIFY(emptied.isOpen());
        QVERIFY(::write(emptied.descriptor(), "new", 3) == 3);

        RegularFile read = RegularFile::openForReading(path);
        QVERIFY(read.isOpen());
        QCOMPARE(read.kind(), RegularFile::Kind::Regular);
        QVERIFY(read.reason().isEmpty());
#ifndef Q_OS_WIN
        // Opened without waiting, then read and written as any file is.
        QVERIFY((::fcntl(read.descriptor(), F_GETFL) & O_NONBLOCK) == 0);
#endif
        QCOMPARE(contents(read), QByteArray("new"));
    }

#ifdef Q_OS_WIN
    // What is no file on Windows, named without opening it: a device name in any folder and
    // with any extension (COM1 is never opened: opening a port can switch its lines), a path in
    // the device namespace, a pipe; a file whose name only begins like a device's is a file.
    void windowsDevicesAndPipes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        const int device = static_cast<int>(RegularFile::Kind::Device);
        const int fifo = static_cast<int>(RegularFile::Kind::Fifo);
        QTest::newRow("NUL") << "NUL" << device;
        QTest::newRow("nul in a folder, with extension") << "C:\\work\\nul.obj" << device;
        QTest::newRow("CON") << "con" << device;
        QTest::newRow("COM1") << "COM1" << device;
        QTest::newRow("COM1 with a colon") << "COM1:" << device;
        QTest::newRow("LPT9.txt") << "lpt9.txt" << device;
        QTest::newRow("port namespace") << "\\\\.\\COM12" << device;
        QTest::newRow("pipe") << "\\\\.\\pipe\\radload" << fifo;
        const int missing = static_cast<int>(RegularFile::Kind::Missing);
        QTest::newRow("COM10 is no reserved name") << "COM10" << missing;
        QTest::newRow("CONFIG.OBJ is a file name") << "CONFIG.OBJ" << missing;
    }
    void windowsDevicesAndPipes() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        const int missing = static_cast<int>(RegularFile::Kind::Missing);
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QCOMPARE(static_cast<int>(RegularFile::inspect(path).kind()), kind);
        const RegularFile read = RegularFile::openForReading(path);
        QVERIFY(!read.isOpen());
        QCOMPARE(static_cast<int>(read.kind()), kind);
        if (kind != missing) {
            QVERIFY(!RegularFile::openForWriting(path).isOpen());
        }
        QVERIFY(QDir::setCurrent(before));
    }

    // Files are bytes: CR LF stays CR LF and a Ctrl-Z ends no read.
    void windowsFilesAreReadAsBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bytes.obj");
        const QByteArray bytes("S0\r\nS1\x1A\r\nS9\n", 12);
        {
            RegularFile written = RegularFile::openForWriting(path);
            QVERIFY(written.isOpen());
            QCOMPARE(::_write(written.descriptor(), bytes.constData(), bytes.size()), bytes.size());
        }
        RegularFile read = RegularFile::openForReading(path);
        QVERIFY(read.isOpen());
        QCOMPARE(contents(read), bytes);
    }
#endif

#ifndef Q_OS_WIN
    // A terminal takes a trace when allowed, and is written as it is; another device is not.
    void terminalOnlyWhereAllowed() {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString terminal = QString::fromLocal8Bit(::ptsname(master));

        RegularFile refused = RegularFile::openForWriting(terminal);
        QVERIFY(!refused.isOpen());
        QCOMPARE(refused.reason(), testing::saidOf(Special::Device));
        RegularFile allowed = RegularFile::openForWriting(terminal, RegularFile::Terminal::Allowed);
        QVERIFY2(allowed.isOpen(), qPrintable(allowed.reason()));
        QVERIFY((::fcntl(allowed.descriptor(), F_GETFL) & O_NONBLOCK) == 0);
        QVERIFY(!RegularFile::openForWriting("/dev/full", RegularFile::Terminal::Allowed).isOpen());
        ::close(master);
    }
#endif

    // A name from the command line: valid text passes; bytes that are no character are
    // refused, and shown escaped where a message names them.
    void namesFromTheCommandLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("RADIO.OBJ") << true << "RADIO.OBJ";
#ifndef Q_OS_WIN
        // Names from a UTF-8 terminal; Windows hands the programs their names as text.
        QTest::newRow("accented") << QByteArray("R\xC3\xA4.OBJ") << true
                                  << QString::fromUtf8("R\xC3\xA4.OBJ");
        QTest::newRow("Latin-1 byte") << QByteArray("R\xE4.OBJ") << false << "R\\xE4.OBJ";
        QTest::newRow("cut sequence") << QByteArray("RADIO\xC3") << false << "RADIO\\xC3";
        QTest::newRow("control and backslash")
            << QByteArray("a\x01\\\xFF") << false << "a\\x01\\x5C\\xFF";
#endif
    }
    void namesFromTheCommandLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, shown);
        QCOMPARE(platform::fileNameText(bytes).has_value(), readable);
        QCOMPARE(platform::escapedFileName(bytes), shown);
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "test_regularfile.moc"
