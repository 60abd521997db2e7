#include <QAction>
#include <QLabel>
#include <QtTest>

#include "MainRig.h"
#include "tests/Skip.h"

using namespace shelltest;
using platform::RecordingDialogs;

namespace {
// Compared byte for byte, so the order of sections and keys matters. It is both the result of a
// start without a file and, in close_data(), an input that has to survive a close unchanged.
const QByteArray kFirstStartFile =
    "[Options]\nRetain=1\nSettings=1\nPort=COM1\n\n[File]\nDefaultDir=c:\\\n";
// A marker and no file content: startUp() writes nothing to disk when a row's "before" equals it.
const QByteArray kNoFile = "<none>";
// Stands in the "after" column for the same bytes as "before". Paired with kNoFile it would
// compare the file with the marker text itself.
const QByteArray kUnchanged = "<unchanged>";
}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What start-up makes of the file, and what it leaves in it.
    void startUp_data() {
        // Before and after are whole file contents or one of the two markers. The other four
        // columns are what the window has to hold once it has started.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("retain");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("defaultDir");

        QTest::newRow("no file: first-start values, in order")
            << kNoFile << kFirstStartFile << true << true << "COM1"
            << "c:\\";
        // Without DefaultDir the start counts as a first one, so the stored values are replaced:
        // Retain goes from 0 to 1 and COM3 becomes COM1. Keys already present keep their place and
        // Settings is added behind them, hence an order other than that of kFirstStartFile.
        QTest::newRow("options but no DefaultDir: overwritten")
            << QByteArray("[Options]\nRetain=0\nPort=COM3\n")
            << QByteArray("[Options]\nRetain=1\nPort=COM1\nSettings=1\n\n[File]\nDefaultDir=c:\\\n")
            << true << true << "COM1"
            << "c:\\";
        // The upper-case word ERROR is treated like a missing folder. Settings=0 is overwritten
        // with 1, the missing Retain and Port follow it, and [File] stays ahead of [Options].
        QTest::newRow("DefaultDir ERROR: a first start")
            << QByteArray("[File]\nDefaultDir=ERROR\n[Options]\nSettings=0\n")
            << QByteArray("[File]\nDefaultDir=c:\\\n[Options]\nSettings=1\nRetain=1\nPort=COM1\n")
            << true << true << "COM1"
            << "c:\\";
        // The comparison with ERROR is case-sensitive: in lower case the word is a folder name,
        // and the file is left alone.
        QTest::newRow("DefaultDir error: an ordinary folder")
            << QByteArray("[File]\nDefaultDir=error\n") << kUnchanged << true << true << "COM1"
            << "error";
        QTest::newRow("DefaultDir Error: an ordinary folder")
            << QByteArray("[File]\nDefaultDir=Error\n[Options]\nPort=COM2\n") << kUnchanged << true
            << true << "COM2"
            << "Error";
        // DefaultDir alone decides whether this is a first start. The missing options read as on,
        // on and COM1, and the file does not receive them until the close; the last row of
        // close_data() shows that half.
        QTest::newRow("no Options section: defaults in memory only")
            << QByteArray("[File]\nDefaultDir=D:\\FIRMWARE\n") << kUnchanged << true << true
            << "COM1"
            << "D:\\FIRMWARE";
        // The value is read as a number with hexadecimal accepted, so 0x0 is zero and means off.
        QTest::newRow("Retain=0x0 is off")
            << QByteArray("[File]\nDefaultDir=/\n[Options]\nRetain=0x0\n") << kUnchanged << false
            << true << "COM1"
            << "/";
        // Any number other than zero should count as on, which 2 stands for here.
        QTest::newRow("Retain=2 is on") << QByteArray("[File]\nDefaultDir=/\n[Options]\nRetain=2\n")
                                        << kUnchanged << true << true << "COM1"
                                        << "/";
        // Text that is no number gives the default, on, rather than zero.
        QTest::newRow("Retain=abc is on")
            << QByteArray("[File]\nDefaultDir=/\n[Options]\nRetain=abc\n") << kUnchanged << true
            << true << "COM1"
            << "/";
        QTest::newRow("Retain empty is on")
            << QByteArray("[File]\nDefaultDir=/\n[Options]\nRetain=\n") << kUnchanged << true
            << true << "COM1"
            << "/";
        // The port name is taken over as text, without a check against a list. Settings=0 clears
        // the save mark but does not stop the port and the folder from being read.
        QTest::newRow("Settings=0, COM7 kept as it is")
            << QByteArray("[Options]\nSettings=0\nPort=COM7\n[File]\nDefaultDir=/fw\n")
            << kUnchanged << true << false << "COM7"
            << "/fw";
        // Section and key names match in either case, and the file keeps its own spelling because
        // nothing is written.
        QTest::newRow("names in other letter case")
            << QByteArray("[options]\nretain=0\nPORT=COM4\n[file]\ndefaultdir=/x\n") << kUnchanged
            << false << true << "COM4"
            << "/x";
    }
    void startUp() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, retain);
        QFETCH(bool, save);
        QFETCH(QString, port);
        QFETCH(QString, defaultDir);
        MainRig rig;
        // The file must exist before rig.start() below; for the kNoFile row it must not exist at
        // all.
        if (before != kNoFile) {
            QVERIFY(writeFile(rig.iniPath, before));
        }
        programmer::MainWindow& f = rig.start().mainWindow();
        // Looked at while the window is still open, so this is what the start wrote, not what a
        // close would add.
        QCOMPARE(rig.ini(), after == kUnchanged ? before : after);
        QCOMPARE(rig.action("retainAction")->isChecked(), retain);
        QCOMPARE(f.retainUserProgramming(), retain);
        QCOMPARE(rig.action("saveSettingsAction")->isChecked(), save);
        QCOMPARE(f.portName(), port);
        QCOMPARE(f.defaultDir(), defaultDir);
        // The expected folder goes through the same dialogFolder() as the window's own, so this
        // checks that the stored folder is what gets converted, not the result of the conversion.
        QCOMPARE(f.openDialogState().initialDir, programmer::dialogFolder(defaultDir));
        // Odd values such as Retain=abc or COM7 are accepted without a message.
        QVERIFY(rig.dialogs.entries().empty());
    }

    // What the close leaves in the file. "$FW" stands for the chosen file's folder.
    void close_data() {
        // The actions are words that close() turns into menu actions, in the order listed, between
        // start and close.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QByteArray>("after");
        // Both switches start on, so "retain" and "save" each turn theirs off.
        const QByteArray stored =
            "[Options]\nRetain=1\nSettings=1\nPort=COM2\n\n[File]\nDefaultDir=D:\\FW\n";

        // All three actions change something, but with saving off the close stores just
        // Settings=0. Retain stays 1 and the folder stays D:\FW although a file was opened
        // elsewhere.
        QTest::newRow("save-settings off: only Settings changes")
            << stored << QStringList{"retain", "save", "open"}
            << QByteArray(
                   "[Options]\nRetain=1\nSettings=0\nPort=COM2\n\n[File]\nDefaultDir=D:\\FW\n");
        QTest::newRow("retain turned off")
            << stored << QStringList{"retain"}
            << QByteArray(
                   "[Options]\nRetain=0\nSettings=1\nPort=COM2\n\n[File]\nDefaultDir=D:\\FW\n");
        QTest::newRow("after an Open: the file's folder")
            << stored << QStringList{"open"}
            << QByteArray("[Options]\nRetain=1\nSettings=1\nPort=COM2\n\n[File]\nDefaultDir=$FW\n");
        QTest::newRow("no Open: c:\\ kept with its backslash")
            << kFirstStartFile << QStringList{} << kFirstStartFile;
        // The folder is stored as the text that was read; dropping the trailing backslash on the
        // way would change the file.
        QTest::newRow("DefaultDir written back as read, trailing backslash included")
            << QByteArray(
                   "[Options]\nRetain=1\nSettings=1\nPort=COM1\n\n"
                   "[File]\nDefaultDir=D:\\FIRMWARE\\\n")
            << QStringList{}
            << QByteArray(
                   "[Options]\nRetain=1\nSettings=1\nPort=COM1\n\n"
                   "[File]\nDefaultDir=D:\\FIRMWARE\\\n");
        // The missing Retain and Settings go to the end of the [Options] section, behind Port, and
        // not to the end of the file.
        QTest::newRow("COM7 written back unchanged")
            << QByteArray("[Options]\nPort=COM7\n[File]\nDefaultDir=/fw\n") << QStringList{}
            << QByteArray("[Options]\nPort=COM7\nRetain=1\nSettings=1\n[File]\nDefaultDir=/fw\n");
        // The comment line, the spaces around the equals signs and the [Devices] section all
        // survive; the single difference is the 1 after "Retain = " turning into 0.
        QTest::newRow("a file laid out by hand keeps its layout")
            << QByteArray(
                   "; bench 3\n[Options]\nRetain = 1\nSettings = 1\nPort = COM4\n\n"
                   "[Devices]\nCOM4 = /dev/radio\n\n[File]\nDefaultDir = D:\\FW\n")
            << QStringList{"retain"}
            << QByteArray(
                   "; bench 3\n[Options]\nRetain = 0\nSettings = 1\nPort = COM4\n\n"
                   "[Devices]\nCOM4 = /dev/radio\n\n[File]\nDefaultDir = D:\\FW\n");
        // The section is appended behind a blank line with its keys in first-start order. Here the
        // defaults that the start held in memory reach the file.
        QTest::newRow("no Options section: written at close")
            << QByteArray("[File]\nDefaultDir=D:\\FW\n") << QStringList{}
            << QByteArray(
                   "[File]\nDefaultDir=D:\\FW\n\n[Options]\nRetain=1\nSettings=1\nPort=COM1\n");
    }
    void close() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, actions);
        QFETCH(QByteArray, after);
        MainRig rig;
        QVERIFY(writeFile(rig.iniPath, before));
        programmer::MainWindow& f = rig.start().mainWindow();
        // The folder lies inside the rig's own directory, whose path is not known when the table
        // is written; that is why the rows say $FW.
        const QString fw = rig.dir.filePath("FIRMWARE");
        for (const QString& a : actions) {
            // A word that matches none of the three branches does nothing, so a misspelt action
            // would not be reported.
            if (a == "retain") {
                rig.action("retainAction")->trigger();
            } else if (a == "save") {
                rig.action("saveSettingsAction")->trigger();
            } else if (a == "open") {
                // The answer is prepared first, since triggering the action is what asks for a
                // file.
                rig.files.choose(touch(fw + "/RADIO.OBJ"));
                rig.action("openAction")->trigger();
            }
        }
        f.close();
        QVERIFY(!f.isVisible());
        // The replacement works on a copy of the expected bytes. The folder is stored with the
        // platform's separators, so the expected path is converted too.
        QCOMPARE(rig.ini(),
                 QByteArray(after).replace("$FW", QDir::toNativeSeparators(fw).toUtf8()));
        QVERIFY(rig.dialogs.entries().empty());
    }

    // The first-start writes are refused: reported, and the window keeps its laid-out
    // state, with no check marks, no port and no folder.
    void unwritableAtStartUp() {
        MainRig rig;
        // A plain file where the path needs a folder makes RADLOAD.INI impossible to create,
        // whatever rights the test runs with.
        QVERIFY(writeFile(rig.dir.filePath("blocker"), "a file, not a folder"));
        rig.iniPath = rig.dir.filePath("blocker/RADLOAD.INI");
        programmer::MainWindow& f = rig.start().mainWindow();
        // One report covers the whole first start, although it has four values to write.
        QCOMPARE(rig.dialogs.entries().size(), size_t(1));
        const RecordingDialogs::Entry& e = rig.dialogs.entries()[0];
        QCOMPARE(e.kind, RecordingDialogs::Kind::Report);
        QCOMPARE(e.caption, QString("RadLoad"));
        QCOMPARE(e.text, "Unable to write to " + rig.iniPath + ".");
        QVERIFY(f.isVisible());
        QVERIFY(!rig.action("retainAction")->isChecked());
        QVERIFY(!rig.action("saveSettingsAction")->isChecked());
        // An empty QString compares equal to a null one, so this and the next check accept either.
        QCOMPARE(f.portName(), QString());
        QCOMPARE(f.defaultDir(), QString());
        QCOMPARE(rig.label("fileLabel")->text(), QString("None"));
        QVERIFY(!rig.action("programAction")->isEnabled());
        // No initial folder: the dialog starts where the program is.
        rig.action("openAction")->trigger();
        QCOMPARE(rig.files.requests.at(0).folder, QDir::currentPath());
    }

    // A refused write at close: reported, the window stays with its values. The next close
    // tries the whole store again; from the second failure on, the user may leave without
    // the settings.
    void unwritableAtClose() {
        MainRig rig;
        programmer::MainWindow& f = rig.start().mainWindow();
        rig.action("retainAction")->trigger();
        // The file turns into something that cannot be written.
        QVERIFY(QFile::remove(rig.iniPath));
        // A folder of the same name takes the file's place: it cannot be opened for writing, and
        // rmdir below removes the obstacle again.
        QVERIFY(QDir().mkpath(rig.iniPath));
        const QString report = "Unable to write to " + rig.iniPath + ".";

        // First failure: a report and no question, and the window keeps the changed Retain and the
        // port for the next attempt.
        f.close();
        QVERIFY(f.isVisible());
        QCOMPARE(rig.dialogs.texts(), QStringList{report});
        QVERIFY(!f.retainUserProgramming());
        QCOMPARE(f.portName(), QString("COM1"));

        rig.dialogs.clear();
        // Second failure, with the user declining to leave: the report comes first, then the
        // question, and the window stays.
        rig.dialogs.confirmAnswer = false;
        f.close();
        QVERIFY(f.isVisible());
        QCOMPARE(rig.dialogs.entries().size(), size_t(2));
        QCOMPARE(rig.dialogs.entries()[0].text, report);
        QCOMPARE(rig.dialogs.entries()[1].kind, RecordingDialogs::Kind::Question);
        // The question shows the path with the platform's separators, while the report uses it as
        // the rig holds it.
        QVERIFY(rig.dialogs.entries()[1].text.contains(QDir::toNativeSeparators(rig.iniPath)));

        // Writable again: the close stores everything and ends.
        QVERIFY(QDir().rmdir(rig.iniPath));
        // Cleared so that the check for no messages covers this last close alone.
        rig.dialogs.clear();
        f.close();
        QVERIFY(!f.isVisible());
        QVERIFY(rig.dialogs.entries().empty());
        // The old file is gone, so the store has to write all four values. Retain=0 is the change
        // made before the two failed closes.
        QCOMPARE(rig.ini(), QByteArray("[Options]\nRetain=0\nSettings=1\nPort=COM1\n\n"
                                       "[File]\nDefaultDir=c:\\\n"));
    }

    // A folder whose name the settings file cannot hold as it is is not kept. Written as it
    // is, what follows a line break (Linux allows one in a name) would be read at the next
    // start as lines of their own, here choosing the port; a blank at the end would be
    // dropped, naming another folder. The file keeps the folder it had, the close goes on,
    // and the user is told, once.
    void folderTheFileCannotHoldIsNotKept_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("why");
        QTest::newRow("a line break") << "odd\n[Options]\nPort=COM9"
                                      << "odd\\x0A[Options]\\x0APort=COM9"
                                      << "holds a line break";
        QTest::newRow("a blank at the end") << "odd "
                                            << "odd "
                                            << "ends with a blank";
    }
    void folderTheFileCannotHoldIsNotKept() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, why);
#ifdef Q_OS_WIN
        VORLIX_SKIP("Windows allows neither a line break nor a blank at the end of a name");
#endif
        MainRig rig;
        const QByteArray before =
            "[Options]\nRetain=1\nSettings=1\nPort=COM1\n\n[File]\nDefaultDir=/fw\n";
        QVERIFY(writeFile(rig.iniPath, before));
        programmer::MainWindow& f = rig.start().mainWindow();
        const QString odd = rig.dir.filePath(name);
        QVERIFY(QDir().mkpath(odd));
        rig.files.choose(touch(odd + "/RADIO.OBJ"));
        rig.action("openAction")->trigger();
        QVERIFY(rig.action("programAction")->isEnabled());
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(rig.ini(), before);
        QCOMPARE(rig.dialogs.entries().size(), size_t(1));
        const RecordingDialogs::Entry& e = rig.dialogs.entries()[0];
        QCOMPARE(e.kind, RecordingDialogs::Kind::Message);
        QCOMPARE(e.caption, QString("RadLoad"));
        QCOMPARE(e.text, "The folder " + rig.dir.filePath(shown) +
                             " is not kept for the next start: its name " + why +
                             ", which the settings file cannot hold. The settings file keeps "
                             "the folder it had.");

        // The next start has the folder and the port as they were.
        rig.dialogs.clear();
        programmer::MainWindow& next = rig.start().mainWindow();
        QCOMPARE(next.portName(), QString("COM1"));
        QCOMPARE(next.defaultDir(), QString("/fw"));
        QVERIFY(rig.dialogs.entries().empty());
    }

    // One file per user, in the configuration folder, whatever folder the program starts in.
    // The variable that names the folder: XDG_CONFIG_HOME, on Windows APPDATA.
    static const char* folderVariable() {
#ifdef Q_OS_WIN
        return "APPDATA";
#else
        return "XDG_CONFIG_HOME";
#endif
    }
    void fileLivesInTheConfigurationFolder_data() {
        QTest::addColumn<QByteArray>("xdg");  // "-" for unset
        QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
        const QString fallback = QDir::homePath() + "/AppData/Roaming/VORLIX/RADLOAD.INI";
        // On Windows the file goes into a VORLIX folder below the named one; elsewhere it lies
        // directly in the configuration folder.
        QTest::newRow("APPDATA set")
            << QByteArray("D:\\Profiles\\tech") << "D:/Profiles/tech/VORLIX/RADLOAD.INI";
        QTest::newRow("unset") << QByteArray("-") << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("relative") << QByteArray("cfg") << fallback;
        return;
#endif
        QTest::newRow("XDG_CONFIG_HOME set") << QByteArray("/srv/cfg") << "/srv/cfg/RADLOAD.INI";
        QTest::newRow("unset") << QByteArray("-") << QDir::homePath() + "/.config/RADLOAD.INI";
        QTest::newRow("empty") << QByteArray("") << QDir::homePath() + "/.config/RADLOAD.INI";
        // A relative path would depend on the folder the program starts in, so it is ignored in
        // favour of the home folder's .config, as if the variable were unset.
        QTest::newRow("relative") << QByteArray("cfg") << QDir::homePath() + "/.config/RADLOAD.INI";
    }
    void fileLivesInTheConfigurationFolder() {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, path);
        const char* variable = folderVariable();
        // qgetenv() returns the same empty array for an unset and an empty variable, so whether it
        // was set is remembered separately.
        const bool wasSet = qEnvironmentVariableIsSet(variable);
        const QByteArray saved = qgetenv(variable);
        if (xdg == "-") {
            qunsetenv(variable);
        } else {
            qputenv(variable, xdg);
        }
        const QString got = programmer::settingsFilePath();
        if (wasSet) {
            qputenv(variable, saved);
        } else {
            qunsetenv(variable);
        }
        // Compared after the variable is restored: a failing QCOMPARE returns at once and would
        // otherwise leave the changed environment to the tests that follow.
        QCOMPARE(got, path);
    }

    void leaveWithoutSavingAfterSecondFailure() {
        MainRig rig;
        programmer::MainWindow& f = rig.start().mainWindow();
        QVERIFY(QFile::remove(rig.iniPath));
        QVERIFY(QDir().mkpath(rig.iniPath));
        // Set before the first close on purpose: with a yes ready, the window staying open shows
        // that the first failure did not use it.
        rig.dialogs.confirmAnswer = true;
        f.close();
        QVERIFY(f.isVisible());  // the first failure asks nothing
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(rig.dialogs.entries().back().kind, RecordingDialogs::Kind::Question);
    }
};

// The window needs a QApplication, which this macro creates when the widgets module is in use. The
// .moc include below supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestSettings)
#include "platform/RecordingDialogs.h"
#include "test_settings.moc"
