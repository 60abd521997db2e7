#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/IniFile.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

using namespace platform;

namespace {
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}
}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    // On/off values: only the number zero is off; everything else, a missing key included,
    // gives the default (on here, as for both option keys).
    void onOffValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("on");
        QTest::newRow("0") << QByteArray("Retain=0") << false;
        QTest::newRow("00") << QByteArray("Retain=00") << false;
        QTest::newRow("-0") << QByteArray("Retain=-0") << false;
        QTest::newRow("+0") << QByteArray("Retain=+0") << false;
        QTest::newRow("0x0") << QByteArray("Retain=0x0") << false;
        QTest::newRow("0X00") << QByteArray("Retain=0X00") << false;
        QTest::newRow("$0") << QByteArray("Retain=$0") << false;
        QTest::newRow("blanks around") << QByteArray("Retain =   0  ") << false;
        QTest::newRow("1") << QByteArray("Retain=1") << true;
        QTest::newRow("2") << QByteArray("Retain=2") << true;
        QTest::newRow("-1") << QByteArray("Retain=-1") << true;
        QTest::newRow("abc") << QByteArray("Retain=abc") << true;
        QTest::newRow("empty") << QByteArray("Retain=") << true;
        QTest::newRow("trailing text") << QByteArray("Retain=0abc") << true;
        QTest::newRow("0x alone") << QByteArray("Retain=0x") << true;
        QTest::newRow("sign alone") << QByteArray("Retain=-") << true;
        QTest::newRow("out of range") << QByteArray("Retain=4294967296") << true;
        QTest::newRow("name in other case") << QByteArray("rETAIN=0") << false;
        QTest::newRow("missing key") << QByteArray("Port=COM1") << true;
    }
    void onOffValues() {
        QFETCH(QByteArray, line);
        QFETCH(bool, on);
        const QString path = m_dir.filePath("a.ini");
        writeText(path, "[oPTIONS]\n" + line + "\n");
        QCOMPARE(IniFile(path).readBool("Options", "Retain", true), on);
    }

    void wholeNumberRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("value");
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        QTest::newRow("max+1") << "2147483648" << false << 0;
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("min-1") << "-2147483649" << false << 0;
        QTest::newRow("hex 32 bits") << "0xFFFFFFFF" << true << -1;
        QTest::newRow("hex 33 bits") << "0x100000000" << false << 0;
        QTest::newRow("dollar hex") << "$1f" << true << 31;
        QTest::newRow("many zeros") << "000000000000000000000" << true << 0;
        QTest::newRow("hex digit in decimal") << "1f" << false << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0;
    }
    void wholeNumberRange() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(int, value);
        const auto got = parseProfileInteger(text);
        QCOMPARE(got.has_value(), isNumber);
        if (isNumber) {
            QCOMPARE(*got, value);
        }
    }

    void missingFileGivesDefaultsAndFirstWriteCreatesIt() {
        const QString path = m_dir.filePath("sub/dir/RADLOAD.INI");
        IniFile ini(path);
        QCOMPARE(ini.readString("File", "DefaultDir", "ERROR"), QString("ERROR"));
        QCOMPARE(ini.readBool("Options", "Settings", true), true);
        QCOMPARE(ini.readBool("Options", "Settings", false), false);
        ini.writeString("File", "DefaultDir", "c:\\");
        QCOMPARE(readText(path), QByteArray("[File]\nDefaultDir=c:\\\n"));
        QCOMPARE(ini.readString("file", "defaultdir", "ERROR"), QString("c:\\"));
    }

    // Each write reaches the file before the call returns; nothing is held back for a later
    // flush, so a failure further on cannot take an earlier value with it.
    void eachWriteGoesToTheFileAtOnce() {
        const QString path = m_dir.filePath("now.ini");
        IniFile ini(path);
        ini.writeBool("Options", "Retain", true);
        QCOMPARE(readText(path), QByteArray("[Options]\nRetain=1\n"));
        ini.writeBool("Options", "Settings", false);
        QCOMPARE(readText(path), QByteArray("[Options]\nRetain=1\nSettings=0\n"));
        // A value changed by someone else in between is kept by the next write.
        writeText(path, "[Options]\nRetain=1\nSettings=0\nPort=COM4\n");
        ini.writeString("Options", "Retain", "0");
        QCOMPARE(readText(path), QByteArray("[Options]\nRetain=0\nSettings=0\nPort=COM4\n"));
    }

    // Names keep the spelling the file has; values go in exactly as given, backslashes and
    // inner blanks included; order of sections and keys and the comments stay.
    void writesKeepTheFileAsItWas() {
        const QString path = m_dir.filePath("keep.ini");
        writeText(path,
                  "; written by hand\n"
                  "[file]\n"
                  "; the folder\n"
                  "DEFAULTDIR=D:\\FIRMWARE\n"
                  "\n"
                  "[Options]\n"
                  "Port=COM7\n"
                  "Other=x y\n");
        IniFile ini(path);
        ini.writeString("File", "DefaultDir", "D:\\OLD FILES\\");
        ini.writeString("OPTIONS", "Retain", "0");
        const QByteArray text = readText(path);
        QVERIFY2(text.startsWith("; written by hand\n"), text.constData());
        QVERIFY2(text.contains("[file]\n; the folder\nDEFAULTDIR=D:\\OLD FILES\\\n"),
                 text.constData());
        QVERIFY2(text.contains("[Options]\nPort=COM7\nOther=x y\nRetain=0\n"), text.constData());
        QVERIFY(text.indexOf("[file]") < text.indexOf("[Options]"));
        QCOMPARE(ini.readString("File", "DefaultDir", ""), QString("D:\\OLD FILES\\"));
        QCOMPARE(ini.readString("Options", "Other", ""), QString("x y"));
        // Writing the same value again leaves the file byte for byte as it was.
        ini.writeString("Options", "Retain", "0");
        QCOMPARE(readText(path), text);
    }

    // A file laid out by hand: a write changes the bytes of its value and nothing else; a new
    // key goes after the last entry of its section, a new section at the end of the file.
    // What was written is what a read then finds.
    void writesChangeOnlyTheirValue_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("blanks around = and after the value")
            << QByteArray("[Options]\nPort = COM1  \nRetain =\t1\n") << "Options"
            << "Port"
            << "COM4" << QByteArray("[Options]\nPort = COM4  \nRetain =\t1\n");
        QTest::newRow("an empty value") << QByteArray("[Options]\nPort = \n") << "Options"
                                        << "Port"
                                        << "COM2" << QByteArray("[Options]\nPort = COM2\n");
        QTest::newRow("names in other letter case keep the file's spelling")
            << QByteArray("[oPTIONS]\n  PORT=COM1\n") << "Options"
            << "Port"
            << "COM3" << QByteArray("[oPTIONS]\n  PORT=COM3\n");
        QTest::newRow("comments, blank lines and unknown sections and keys")
            << QByteArray(
                   "; bench PC 3\n\n[Vendor]\nlamp = on\n\n[Options]\n# the cable\nPort=COM2\n"
                   "; Retain=0 for the old radios\n\n\n[Devices]\nCOM2=/dev/radio\n")
            << "Options"
            << "Settings"
            << "1"
            << QByteArray(
                   "; bench PC 3\n\n[Vendor]\nlamp = on\n\n[Options]\n# the cable\nPort=COM2\n"
                   "Settings=1\n; Retain=0 for the old radios\n\n\n[Devices]\nCOM2=/dev/radio\n");
        QTest::newRow("a section heading with blanks and a remark")
            << QByteArray("[ Options ] ports\nPort=COM1\n[File]\n") << "Options"
            << "Retain"
            << "0" << QByteArray("[ Options ] ports\nPort=COM1\nRetain=0\n[File]\n");
        QTest::newRow("a new key in a section without entries")
            << QByteArray("[Options]\n\n[File]\nDefaultDir=/\n") << "Options"
            << "Port"
            << "COM1" << QByteArray("[Options]\nPort=COM1\n\n[File]\nDefaultDir=/\n");
        QTest::newRow("CR LF line ends, a new key")
            << QByteArray("[Options]\r\nPort=COM1\r\n\r\n[File]\r\nDefaultDir=c:\\\r\n")
            << "Options"
            << "Retain"
            << "1"
            << QByteArray(
                   "[Options]\r\nPort=COM1\r\nRetain=1\r\n\r\n[File]\r\nDefaultDir=c:\\\r\n");
        QTest::newRow("CR LF line ends, a new section")
            << QByteArray("[Options]\r\nPort=COM1\r\n") << "File"
            << "DefaultDir"
            << "c:\\" << QByteArray("[Options]\r\nPort=COM1\r\n\r\n[File]\r\nDefaultDir=c:\\\r\n");
        QTest::newRow("no line break at the end, a new key")
            << QByteArray("[Options]\nPort=COM1") << "Options"
            << "Retain"
            << "0" << QByteArray("[Options]\nPort=COM1\nRetain=0");
        QTest::newRow("no line break at the end, a new section")
            << QByteArray("[Options]\nPort=COM1") << "File"
            << "DefaultDir"
            << "/fw" << QByteArray("[Options]\nPort=COM1\n\n[File]\nDefaultDir=/fw\n");
        QTest::newRow("a new section after a blank line the file has")
            << QByteArray("[Options]\nPort=COM1\n\n") << "File"
            << "DefaultDir"
            << "/fw" << QByteArray("[Options]\nPort=COM1\n\n[File]\nDefaultDir=/fw\n");
        QTest::newRow("an empty file") << QByteArray("") << "File"
                                       << "DefaultDir"
                                       << "/fw" << QByteArray("[File]\nDefaultDir=/fw\n");
        QTest::newRow("lines that are no entries are passed over")
            << QByteArray("[Options\nPort\n=COM9\n[Options]\nPort=COM1\n") << "Options"
            << "Port"
            << "COM2" << QByteArray("[Options\nPort\n=COM9\n[Options]\nPort=COM2\n");
        QTest::newRow("a key given twice: the one a read finds")
            << QByteArray("[Options]\nPort=COM1\nPort=COM2\n") << "Options"
            << "Port"
            << "COM3" << QByteArray("[Options]\nPort=COM1\nPort=COM3\n");
        QTest::newRow("a section given twice: a new key in the last")
            << QByteArray("[Options]\nPort=COM1\n[File]\nDefaultDir=/\n[Options]\nRetain=1\n")
            << "Options"
            << "Settings"
            << "0"
            << QByteArray(
                   "[Options]\nPort=COM1\n[File]\nDefaultDir=/\n[Options]\nRetain=1\nSettings=0\n");
        // A "[" with no "]" before the line's end heads no section: the entries after it belong
        // to none, however they are named, until the next heading.
        QTest::newRow("a heading without its end")
            << QByteArray("[File]\nDefaultDir=/old\n[Options\nDefaultDir=/x\n") << "File"
            << "DefaultDir"
            << "/fw" << QByteArray("[File]\nDefaultDir=/fw\n[Options\nDefaultDir=/x\n");
        // Blanks and line breaks after "[" are passed over, so a heading may run over lines,
        // and a "[" alone on its line takes the next line for a name.
        QTest::newRow("a heading over two lines")
            << QByteArray("[\nOptions]\nPort=COM1\n") << "Options"
            << "Port"
            << "COM2" << QByteArray("[\nOptions]\nPort=COM2\n");
        QTest::newRow("a [ alone takes the next line for a name")
            << QByteArray("[Options]\nPort=COM1\n[\nPort=COM2\n") << "Options"
            << "Port"
            << "COM3" << QByteArray("[Options]\nPort=COM3\n[\nPort=COM2\n");
        QTest::newRow("a [ at the end would take a new section for a name")
            << QByteArray("[Options]\nPort=COM1\n[ \n") << "File"
            << "DefaultDir"
            << "/fw" << QByteArray("[Options]\nPort=COM1\n\n[File]\nDefaultDir=/fw\n[ \n");
        QTest::newRow("a byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Options]\nPort=COM1\n") << "Options"
            << "Port"
            << "COM2" << QByteArray("\xEF\xBB\xBF[Options]\nPort=COM2\n");
        // Nothing after a NUL byte is read; a new section goes where it is read.
        QTest::newRow("a NUL byte")
            << QByteArrayLiteral("[Options]\nPort=COM1\n\0[File]\nDefaultDir=/old\n") << "File"
            << "DefaultDir"
            << "/fw"
            << QByteArrayLiteral(
                   "[Options]\nPort=COM1\n\n[File]\nDefaultDir=/fw\n\0[File]\nDefaultDir=/old\n");
    }
    void writesChangeOnlyTheirValue() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = m_dir.filePath("hand.ini");
        writeText(path, before);
        IniFile ini(path);
        QVERIFY(ini.writeString(section, key, value));
        QCOMPARE(readText(path), after);
        QCOMPARE(ini.readString(section, key, "none"), value);
    }

    // A value that a read would not give back as it was written is not written: the file
    // stays as it was, byte for byte, and the write says so. A line break would end its line
    // early, and what follows would be read as lines of their own: a folder named
    // "odd\n[Options]\nPort=COM9" would choose the port. Nothing after a NUL is read, and
    // the reads drop the blanks around a value.
    void valuesTheFileCannotHoldAreNotWritten_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        const QString lineBreak = "holds a line break";
        QTest::newRow("LF") << "/home/tech/odd\nPort=COM9" << lineBreak;
        QTest::newRow("CR") << "/home/tech/odd\rPort=COM9" << lineBreak;
        QTest::newRow("CR LF and a section")
            << "/home/tech/odd\r\n[Options]\r\nPort=COM9" << lineBreak;
        QTest::newRow("a line break at the end") << "/home/tech/odd\n" << lineBreak;
        QTest::newRow("a line break alone") << "\n" << lineBreak;
        QTest::newRow("NUL") << QString("/home/tech/odd") + QChar(0) + "x"
                             << "holds a NUL character";
        QTest::newRow("a blank at the end") << "/home/tech/odd "
                                            << "ends with a blank";
        QTest::newRow("a tab at the start") << "\todd"
                                            << "starts with a blank";
    }
    void valuesTheFileCannotHoldAreNotWritten() {
        QFETCH(QString, value);
        QFETCH(QString, why);
        const QString path = m_dir.filePath("break.ini");
        const QByteArray before = "[Options]\nPort=COM1\n\n[File]\nDefaultDir=/home/tech\n";
        writeText(path, before);
        IniFile ini(path);
        QCOMPARE(IniFile::unheld(value), why);
        QVERIFY(!IniFile::canHold(value));
        QVERIFY(!ini.writeString("File", "DefaultDir", value));
        QCOMPARE(readText(path), before);
        QCOMPARE(ini.readString("File", "DefaultDir", ""), QString("/home/tech"));
        QCOMPARE(ini.readString("Options", "Port", ""), QString("COM1"));
        QCOMPARE(ini.readString("File", "Port", "none"), QString("none"));
        // Nor is a file made for it.
        const QString missing = m_dir.filePath("missing.ini");
        QVERIFY(!IniFile(missing).writeString("File", "DefaultDir", value));
        QVERIFY(!QFile::exists(missing));
    }

    // The system refuses the write (here: the settings folder is a plain file). The text is
    // what the unhandled-error report shows, with the file's name.
    void refusedWriteRaisesUnableToWrite() {
        const QString blocker = m_dir.filePath("blocker");
        writeText(blocker, "not a folder");
        const QString path = blocker + "/RADLOAD.INI";
        IniFile ini(path);
        QCOMPARE(ini.readString("File", "DefaultDir", "ERROR"), QString("ERROR"));
        try {
            ini.writeString("Options", "Retain", "1");
            QFAIL("the write was not refused");
        } catch (const IniWriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
        }

        // A settings file that is a folder: reads give defaults, writes are refused.
        const QString dirPath = m_dir.filePath("isdir.ini");
        QVERIFY(QDir().mkpath(dirPath));
        IniFile dirIni(dirPath);
        QCOMPARE(dirIni.readString("Options", "Port", "COM1"), QString("COM1"));
        QVERIFY_THROWS_EXCEPTION(IniWriteError, dirIni.writeString("Options", "Port", "COM2"));
    }

    // A settings file that is no regular file, cannot be read or is too large is not read and
    // never replaced: reads give the defaults, the problem for the start names it, and a
    // write is refused as any refused write is.
    void unusableFilesAreLeftAlone_data() {
        testing::addSpecialColumns();
        testing::addSpecialRows();
        QTest::newRow("larger than 1 MiB")
            << -1 << "it is larger than 1 MiB, too large for a settings file";
    }
    void unusableFilesAreLeftAlone() {
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<testing::Special>(special);
        if (!testing::canMake(kind)) {
            VORLIX_SKIP("root reads any file");
        }
        const QTemporaryDir dir;
        const QString path = dir.filePath("RADLOAD.INI");
        // What a read would find if the file were read after all.
        const QByteArray text = "[Options]\nPort=COM3\n;" + QByteArray(IniFile::kMaxSize, 'x');
        writeText(path, text);
        if (special >= 0) {
            QVERIFY(testing::makeSpecial(kind, path));
        }
        const testing::FifoWatchdog watchdog(path);

        IniFile ini(path);
        QCOMPARE(ini.readString("Options", "Port", "COM1"), QString("COM1"));
        QCOMPARE(ini.problem(),
                 "Cannot read the settings file " + path + ": " + said +
                     "\nThe default settings are used, and the file is left as it is.");
        try {
            ini.writeString("Options", "Port", "COM2");
            QFAIL("the write was not refused");
        } catch (const IniWriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
        }
        QVERIFY(!watchdog.wasReleased());
        if (special >= 0) {
            QVERIFY(testing::stillSpecial(kind, path));
        } else {
            QVERIFY(readText(path) == text);
        }
        QVERIFY(IniFile(dir.filePath("missing.ini")).problem().isEmpty());
    }

    // A value is read as at most 255 characters, whatever the file holds, and a value read so
    // and written back stays cut.
    void valuesAreReadAsAtMost255Characters_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        const QString start(254, QLatin1Char('a'));
        QTest::newRow("254") << start << start;
        QTest::newRow("255") << start + "b" << start + "b";
        QTest::newRow("256") << start + "bc" << start + "b";
        QTest::newRow("1000") << QString(1000, 'x') << QString(255, 'x');
        // A character beyond the basic plane is not cut in half.
        QTest::newRow("wide character at the cut")
            << start + QString::fromUtf8("\xF0\x9F\x93\xBB") << start;
    }
    void valuesAreReadAsAtMost255Characters() {
        QFETCH(QString, value);
        QFETCH(QString, read);
        const QString path = m_dir.filePath("long.ini");
        writeText(path, "[File]\nDefaultDir=" + value.toUtf8() + "\n");
        IniFile ini(path);
        QCOMPARE(ini.readString("File", "DefaultDir", ""), read);
        ini.writeString("File", "DefaultDir", ini.readString("File", "DefaultDir", ""));
        QCOMPARE(readText(path), "[File]\nDefaultDir=" + read.toUtf8() + "\n");

        // Numbers are read from the cut value too: what follows the 255th character is gone.
        writeText(path, "[Options]\nRetain=" + QByteArray(255, '0') + "1\n");
        QCOMPARE(ini.readBool("Options", "Retain", true), false);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
