// An installation into a fresh prefix is complete: both programs, the simulator, the help
// file, the icons and the desktop entries, and the installed RADLOAD finds its help file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/ProgramRun.h"

class TestInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installedProgramFindsItsHelp() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const testing::ProgramResult install =
            testing::ProgramRun(QStringLiteral(CMAKE_COMMAND),
                                {"--install", VORLIX_BINARY_DIR, "--prefix", prefix.path()})
                .run(120'000);
        QVERIFY2(install.exitCode == 0, qPrintable(install.describe()));

        const QDir root(prefix.path());
        for (const char* file :
             {"bin/radload", "bin/keypanel", "bin/vorlix-sim", "share/vorlix/radload.hlp",
              "share/applications/vorlix-radload.desktop",
              "share/applications/vorlix-keypanel.desktop",
              "share/icons/hicolor/64x64/apps/vorlix-radload.png",
              "share/icons/hicolor/64x64/apps/vorlix-keypanel.png"}) {
            QVERIFY2(QFile::exists(root.filePath(file)), file);
        }

        // Started from its installed place, away from the build tree.
        testing::ProgramRun radload(root.filePath("bin/radload"), {"--version"});
        radload.inFolder(prefix.path());
        const testing::ProgramResult version = radload.run(30'000);
        QCOMPARE(version.exitCode, 0);
        const QString& out = version.out;
        QVERIFY2(out.contains(QStringLiteral("help file: ") +
                              QDir::cleanPath(root.filePath("share/vorlix/radload.hlp"))),
                 qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
