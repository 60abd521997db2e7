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

#include "test_main_rig.h"

using namespace shelltest;
using programmer::TForm1;

namespace {

// The menu as the user sees it: "Menu: item, item, -, item", check marks as [x] / [ ],
// disabled items in parentheses.
QStringList MenuText(QMenuBar* bar) {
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
                           "&Radio: (&Program), &Retain User Programming Info [x]",
                           "&Options: &Port, Save Settings on &Exit [x]",
                           "&Help: &Contents, -, &About"};
        QTest::newRow("options off")
            << QByteArray("[Options]\nRetain=0\nSettings=0\nPort=COM2\n[File]\nDefaultDir=/tmp\n")
            << QStringList{"&File: &Open, -, E&xit",
                           "&Radio: (&Program), &Retain User Programming Info [ ]",
                           "&Options: &Port, Save Settings on &Exit [ ]",
                           "&Help: &Contents, -, &About"};
    }
    void startsWithNoFileAndProgramDisabled() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, menu);
        ShellRig rig;
        if (!ini.isEmpty()) {
            QVERIFY(WriteFile(rig.iniPath, ini));
        }
        programmer::RadLoad& app = rig.start();
        TForm1& f = app.Form1;
        QCOMPARE(MenuText(f.menuBar()), menu);
        QCOMPARE(f.Label1->text(), QString("File:"));
        QCOMPARE(f.Label2->text(), QString("None"));
        QCOMPARE(f.ProgramFile(), QString());
        QCOMPARE(f.windowTitle(), QString("VORLIX Software Programmer"));
        QVERIFY(f.isVisible());
        QVERIFY(!app.AboutBox.isVisible());
        QVERIFY(!app.PortForm.isVisible());
        QVERIFY(!app.RadComForm.isVisible());
        QVERIFY(!app.Serial.isVisible());
        QVERIFY(rig.dialogs.entries().empty());
        // The pictures are in place at their sizes; the radio lies under the labels.
        QCOMPARE(f.Image1->geometry(), QRect(39, -1, 292, 295));
        QCOMPARE(f.Image1->pixmap().size(), QSize(292, 295));
        QCOMPARE(f.Image2->geometry(), QRect(18, 64, 177, 30));
        QCOMPARE(f.Image2->pixmap().size(), QSize(177, 30));
        QCOMPARE(f.Label2->pos(), QPoint(48, 32));
        QVERIFY(f.Image1->parentWidget()->children().indexOf(f.Image1) <
                f.Image1->parentWidget()->children().indexOf(f.Label2));
    }

    // A chosen file two folders deep and one in the root folder.
    void openSetsFileFolderAndProgram_data() {
        QTest::addColumn<QString>("sub");  // below the temporary folder; empty: the root
        QTest::newRow("two folders deep") << "FIRMWARE/V2";
        QTest::newRow("root folder") << "";
    }
    void openSetsFileFolderAndProgram() {
        QFETCH(QString, sub);
        ShellRig rig;
        rig.start();
        TForm1& f = rig.form();
        QString path;
        QString folder;
        if (sub.isEmpty()) {
            // Nothing is written to the root folder: the dialog's answer alone matters.
            folder = QDir::rootPath();
            path = folder + "RADIO.OBJ";
        } else {
            folder = rig.dir.filePath(sub);
            path = Touch(folder + "/RADIO.OBJ");
        }
        rig.files.answers.push_back(path);
        f.Open1->trigger();

        QCOMPARE(f.Label2->text(), QDir::toNativeSeparators(path));
        QCOMPARE(f.Label2->toolTip(), f.Label2->text());
        QCOMPARE(f.DefaultDir(), QDir::toNativeSeparators(folder));
        QCOMPARE(f.ProgramFile(), QString("RADIO.OBJ"));
        QVERIFY(f.ProgramSystemInfo1->isEnabled());
        // The run opens ProgramFile and "boot.obj" by bare name: from the chosen folder.
        QCOMPARE(QDir::current().canonicalPath(), QDir(folder).canonicalPath());

        const programmer::OpenDialogRequest& r = rig.files.requests.at(0);
        QCOMPARE(r.filter, QString("Object files (*.OBJ)|*.OBJ"));
        QCOMPARE(r.filterIndex, 1);
        QCOMPARE(r.defaultExt, QString("obj"));
        QCOMPARE(r.fileName, QString());
    }

    // A cancelled Open after a successful one changes nothing; the dialog shows the path
    // chosen before.
    void cancelledOpenChangesNothing() {
        ShellRig rig;
        rig.start();
        TForm1& f = rig.form();
        f.Open1->trigger();  // cancelled at once: still no file
        QCOMPARE(f.Label2->text(), QString("None"));
        QVERIFY(!f.ProgramSystemInfo1->isEnabled());
        QCOMPARE(f.DefaultDir(), QString("c:\\"));

        const QString path = Touch(rig.dir.filePath("fw/RADIO.OBJ"));
        rig.files.answers.push_back(path);
        f.Open1->trigger();
        rig.files.answers.push_back(std::nullopt);
        f.Open1->trigger();
        QCOMPARE(f.Label2->text(), QDir::toNativeSeparators(path));
        QCOMPARE(f.ProgramFile(), QString("RADIO.OBJ"));
        QCOMPARE(f.DefaultDir(), QDir::toNativeSeparators(rig.dir.filePath("fw")));
        QVERIFY(f.ProgramSystemInfo1->isEnabled());
        QCOMPARE(rig.files.requests.size(), size_t(3));
        QCOMPARE(rig.files.requests[2].fileName, path);
        QCOMPARE(rig.files.requests[2].folder, rig.dir.filePath("fw"));
    }

    // Where the dialog starts: the stored folder when it exists, the home folder when it
    // does not (the first-start "c:\" included).
    void openStartsInStoredFolderOrHome() {
        ShellRig rig;
        const QString stored = rig.dir.filePath("stored");
        QVERIFY(QDir().mkpath(stored));
        QVERIFY(WriteFile(rig.iniPath, "[File]\nDefaultDir=" + stored.toUtf8() + "/\n"));
        rig.start().Form1.Open1->trigger();
        QCOMPARE(rig.files.requests.at(0).folder, stored);

        ShellRig first;
        first.start().Form1.Open1->trigger();
        QCOMPARE(first.form().OpenDialog1.initialDir, QString("c:\\"));
        QCOMPARE(first.files.requests.at(0).folder, QDir::homePath());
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
        QCOMPARE(programmer::DialogFolder(stored), folder);
    }

    // Each click inverts its check mark once, and the radio window sees the retain option.
    void checkMarksToggle() {
        ShellRig rig;
        rig.start();
        TForm1& f = rig.form();
        QVERIFY(f.RetainUserProgramming());
        f.PreserveProgrammingInfo1->trigger();
        QVERIFY(!f.PreserveProgrammingInfo1->isChecked());
        QVERIFY(!f.RetainUserProgramming());
        f.PreserveProgrammingInfo1->trigger();
        QVERIFY(f.RetainUserProgramming());

        QVERIFY(f.SaveSettingsonExit1->isChecked());
        f.SaveSettingsonExit1->trigger();
        QVERIFY(!f.SaveSettingsonExit1->isChecked());
        f.SaveSettingsonExit1Click();
        QVERIFY(f.SaveSettingsonExit1->isChecked());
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
        ShellRig rig;
        QVERIFY(WriteFile(rig.iniPath, "[Options]\nPort=COM2\n[File]\nDefaultDir=/\n"));
        programmer::RadLoad& app = rig.start();
        QCOMPARE(app.Form1.PortName(), QString("COM2"));
        bool sawCom2 = false;
        WhenModal(&app.PortForm, [&] {
            sawCom2 = app.PortForm.RadioButton2->isChecked();
            app.PortForm.RadioButton3->click();
            (ok ? app.PortForm.BitBtn1 : app.PortForm.BitBtn2)->click();
        });
        app.Form1.Port1->trigger();
        QVERIFY(sawCom2);
        QVERIFY(!app.PortForm.isVisible());
        QCOMPARE(app.Form1.PortName(), after);
    }

    void contentsShowsTheHelpContents() {
        ShellRig rig;
        programmer::RadLoad& app = rig.start();
        app.Form1.Getlost1->trigger();
        QVERIFY(app.HelpEngine.isVisible());
        QCOMPARE(app.HelpEngine.currentTopic(), QString("contents"));
        QVERIFY(app.HelpEngine.browser()->toPlainText().contains("Choosing the object file"));
        QVERIFY(rig.dialogs.entries().empty());
    }

    // F1 on the highlighted "&Open" closes the menu and asks for help context 1.
    void f1OnOpenShowsItsTopic() {
        ShellRig rig;
        programmer::RadLoad& app = rig.start();
        TForm1& f = app.Form1;
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.File1->popup(f.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(f.File1->isVisible());
        f.File1->setActiveAction(f.Open1);
        QTest::keyClick(f.File1, Qt::Key_F1);
        QVERIFY(!f.File1->isVisible());
        QVERIFY(app.HelpEngine.isVisible());
        QCOMPARE(app.HelpEngine.currentTopic(), QString("open"));
        QVERIFY(app.HelpEngine.browser()->toPlainText().contains("boot.obj"));
        QCOMPARE(TForm1::HelpContext(f.Open1), 1);
        // No other item carries a help context: F1 elsewhere does nothing.
        f.File1->popup(f.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(f.File1->isVisible());
        app.HelpEngine.hide();
        f.File1->setActiveAction(f.Exit1);
        QTest::keyClick(f.File1, Qt::Key_F1);
        QVERIFY(!app.HelpEngine.isVisible());
        QVERIFY(f.isVisible());
        f.File1->close();
    }

    // No help file anywhere: a message that says what is missing and where it was looked
    // for; the main window goes on as it was.
    void missingHelpFileIsReported() {
        ShellRig rig;
        const QString empty = rig.dir.filePath("nohelp");
        QVERIFY(QDir().mkpath(empty));
        rig.helpDirs = {empty};
        programmer::RadLoad& app = rig.start();
        app.Form1.Getlost1->trigger();
        QCOMPARE(rig.dialogs.entries().size(), size_t(1));
        QCOMPARE(rig.dialogs.entries()[0].kind, platform::RecordingDialogs::Kind::Error);
        QVERIFY(rig.dialogs.entries()[0].text.contains("radload.hlp"));
        QVERIFY(rig.dialogs.entries()[0].text.contains(QDir::toNativeSeparators(empty)));
        QVERIFY(!app.HelpEngine.isVisible());
        QVERIFY(app.Form1.isVisible());
        QCOMPARE(app.Form1.Label2->text(), QString("None"));
    }

    // "E&xit" and the window's own close both run FormClose and close the window.
    void exitAndWindowCloseBothStoreTheSettings_data() {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("File, Exit") << true;
        QTest::newRow("window close") << false;
    }
    void exitAndWindowCloseBothStoreTheSettings() {
        QFETCH(bool, byExit);
        ShellRig rig;
        rig.start();
        TForm1& f = rig.form();
        f.PreserveProgrammingInfo1->trigger();
        if (byExit) {
            f.Exit1->trigger();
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
        ShellRig rig;
        programmer::RadLoad& app = rig.start();
        TForm1& f = app.Form1;
        QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
        // Page 33 (0x1080) and pages 34 and 89 (0x1100, 0x2C80) of the retained range.
        const QByteArray file =
            ":101080000102030405060708090A0B0C0D0E0F10D8\r\n"
            ":10110000112233445566778899AABBCCDDEEFF00E7\r\n"
            ":102C8000A1A2A3A4A5A6A7A8A9AAABACADAEAFB0BC\r\n"
            ":00000001FF\r\n";
        QVERIFY(WriteFile(rig.dir.filePath("RADIO.OBJ"), file));
        rig.files.answers.push_back(rig.dir.filePath("RADIO.OBJ"));
        f.Open1->trigger();

        programmer::TRadComForm& radCom = app.RadComForm;
        auto run = [&] {
            bool ready = false;
            WhenModal(&radCom, [&] {
                ready =
                    rig.scheduler.advanceUntil([&] { return radCom.BitBtn1->isVisible(); }, 5000);
                radCom.BitBtn1->click();
                rig.scheduler.advanceUntil([&] { return !radCom.isVisible(); }, 60000);
            });
            f.ProgramSystemInfo1->trigger();
            QVERIFY(ready);
            QVERIFY(!radCom.isVisible());
            QCOMPARE(radCom.Label1->text(), QString("done"));
        };
        const auto& flash = rig.radio.flash();
        run();
        QCOMPARE(flash[0x1080], std::uint8_t(0x01));
        QCOMPARE(flash[0x1100], std::uint8_t(0xFF));  // retained: not written
        QCOMPARE(flash[0x2C80], std::uint8_t(0xFF));

        f.PreserveProgrammingInfo1->trigger();
        run();
        QCOMPARE(flash[0x1100], std::uint8_t(0x11));
        QCOMPARE(flash[0x110F], std::uint8_t(0x00));
        QCOMPARE(flash[0x2C80], std::uint8_t(0xA1));
        QVERIFY2(rig.dialogs.entries().empty(), qPrintable(rig.dialogs.texts().join(" | ")));
    }

    // The real dialog: it lists object files in any letter case and nothing else, starts in
    // the folder asked for, takes only an existing file and adds "obj" to a typed name.
    void realOpenDialogMatchesObjInAnyCase() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        for (const char* name : {"RADIO.OBJ", "radio.obj", "Mixed.Obj", "notes.txt", "boot.ob"}) {
            Touch(folder + "/" + name);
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
        programmer::SetUpOpenDialog(d, r);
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
        QCOMPARE(listed, (QStringList{"Mixed.Obj", "RADIO.OBJ", "radio.obj"}));
        QCOMPARE(d.nameFilters(), QStringList{"Object files (*.OBJ)"});
        QCOMPARE(d.defaultSuffix(), QStringLiteral("obj"));
        QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(d.directory().absolutePath(), folder);
        QVERIFY(!d.testOption(QFileDialog::ReadOnly));
        d.close();
    }

    // About shows the box modally and comes back when it closes.
    void aboutShowsTheBox() {
        ShellRig rig;
        programmer::RadLoad& app = rig.start();
        bool shown = false;
        WhenModal(&app.AboutBox, [&] {
            shown = app.AboutBox.isVisible() && app.AboutBox.isModal();
            app.AboutBox.OKButton->click();
        });
        app.Form1.About1->trigger();
        QVERIFY(shown);
        QVERIFY(!app.AboutBox.isVisible());
    }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
#include "platform/RecordingDialogs.h"
