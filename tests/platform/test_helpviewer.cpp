/*
 * Checks the help file parser, the HTML made from a topic and the viewer that shows it, using the
 * shipped help file, small texts written in place and files made in temporary folders. Parsing
 * turns text into topics or gives an error text with the place of the fault; rendering turns a
 * topic into HTML whose links carry topic names; the viewer looks through a list of folders, shows
 * a topic and follows those links. Messages to the user go to a RecordingDialogs object, so the
 * tests can compare their exact wording. Each test builds its own input and shares no state with
 * the others.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/RecordingDialogs.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

using namespace platform;

class TestHelpViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The help file that ships with the program: it parses, has its contents and the topic
    // of the Open command, and every link leads somewhere.
    void shippedHelpFileIsWhole() {
        // The macro is a string literal joined to the path at compile time, so the file comes from
        // the source tree, whatever folder the test is started in.
        QFile f(QStringLiteral(VORLIX_SOURCE_DIR "/programmer/radload.hlp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString error;
        const auto file = parseHelpFile(QString::fromUtf8(f.readAll()), "radload.hlp", &error);
        QVERIFY2(file, qPrintable(error));
        QVERIFY(file->byName("contents"));
        // QVERIFY leaves the test on failure, so the next line does not reach through a null
        // topic.
        QVERIFY(file->byContext(1));
        QCOMPARE(file->byContext(1)->name, QString("open"));
    }

    // A damaged file is refused with the place of the fault.
    void damagedFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("text before a topic") << "# c\nstray\n@topic contents 0 C\n"
                                             << "h.hlp line 2: text before the first @topic line";
        // A missing title and a context that is no number give the same message, as this row and
        // the next show.
        QTest::newRow("topic without a title") << "@topic contents 0\n"
                                               << "h.hlp line 1: a topic line needs a name";
        QTest::newRow("context not a number") << "@topic contents x Contents\n"
                                              << "h.hlp line 1: a topic line needs a name";
        QTest::newRow("two topics of one name") << "@topic contents 0 C\n@topic contents 0 D\n"
                                                << "h.hlp line 2: a second topic named";
        // Only a context other than 0 must be unique here: 1 given twice is refused, while
        // eachSystemReadsItsOwnLines has two topics with context 0 that parse.
        QTest::newRow("two topics for one context")
            << "@topic contents 0 C\n@topic a 1 A\n@topic b 1 B\n"
            << "h.hlp line 3: a second topic for context 1";
        // This fault belongs to the file as a whole, so the message has no line number.
        QTest::newRow("no contents") << "@topic a 1 A\n"
                                     << "h.hlp: there is no topic named";
        QTest::newRow("link to nowhere") << "@topic contents 0 C\nsee [[nowhere]]\n"
                                         << "h.hlp line 2: a link to \"nowhere\"";
        QTest::newRow("a system of no name")
            << "@topic contents 0 C\n@windwos\n"
            << "h.hlp line 2: \"@windwos\" is none of @topic, @linux, @windows and @all";
        // Each system misses the other's topic.
        QTest::newRow("a link to another system's topic")
            << "@topic contents 0 C\nsee [[a]] [[b]]\n"
               "@linux\n@topic a 0 A\n@windows\n@topic b 0 B\n"
            << "h.hlp line 2: a link to \"";
    }
    void damagedFiles() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString got;
        QVERIFY(!parseHelpFile(text, "h.hlp", &got));
        // The rows hold only the start of each message. The last row stops before the topic's
        // name, because which of the two links is missing depends on the system that reads the
        // text.
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    // Each system reads the lines for every system and its own: a topic of its own, and lines
    // of its own in a topic both share; the line numbers of a fault stay the file's.
    void eachSystemReadsItsOwnLines() {
        const QString text =
            "@topic contents 0 C\n"
            "both\n"
            "@linux\n"
            "a device path\n"
            "@windows\n"
            "a COM port\n"
            "- [[install]]\n"
            "@topic install 0 Installing\n"
            "setup\n"
            "@all\n"
            "both again";
        QString error;
        const auto onLinux = parseHelpFile(text, "h.hlp", &error, "linux");
        QVERIFY2(onLinux, qPrintable(error));
        // The install topic stands among the Windows lines, so on Linux "both again" still falls
        // to contents; on Windows the same line falls to install, the topic open by then.
        QCOMPARE(onLinux->topics.size(), 1);
        QCOMPARE(onLinux->topics[0].lines, QStringList({"both", "a device path", "both again"}));
        const auto onWindows = parseHelpFile(text, "h.hlp", &error, "windows");
        QVERIFY2(onWindows, qPrintable(error));
        QCOMPARE(onWindows->topics.size(), 2);
        QCOMPARE(onWindows->topics[0].lines, QStringList({"both", "a COM port", "- [[install]]"}));
        QCOMPARE(onWindows->topics[1].lines, QStringList({"setup", "both again"}));

        QVERIFY(!parseHelpFile(text + "\n@windows\nsee [[nowhere]]", "h.hlp", &error, "windows"));
        QCOMPARE(error, QString("h.hlp line 13: a link to \"nowhere\", which is no topic"));
        // The same text passes for Linux, since links in another system's lines are not checked.
        QVERIFY(parseHelpFile(text + "\n@windows\nsee [[nowhere]]", "h.hlp", &error, "linux"));
    }

    // The shipped file is whole as each system reads it.
    void shippedHelpFileIsWholeOnEverySystem() {
        QFile f(QStringLiteral(VORLIX_SOURCE_DIR "/programmer/radload.hlp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char* system : {"linux", "windows"}) {
            QString error;
            const auto file = parseHelpFile(text, "radload.hlp", &error, system);
            QVERIFY2(file, qPrintable(error));
            QCOMPARE(file->byContext(1)->name, QString("open"));
            QCOMPARE(file->byContext(8)->name, QString("batch"));
        }
    }

    // A plain link shows the title of its topic, and a link with a bar shows the text after the
    // bar; both lead to the topic's name. An indented line carries on the list item above it, so
    // "- one" and "  more" become "one more".
    void topicsRenderWithLinksAndEscapes() {
        QString error;
        const auto file = parseHelpFile(
            "@topic contents 0 Contents\n"
            "Read [[open]] or [[open|this]] <now> & then.\n"
            "- one\n  more\n- two\n"
            "@topic open 1 Open a file\n",
            "h.hlp", &error);
        QVERIFY2(file, qPrintable(error));
        const QString html = helpTopicHtml(*file, *file->byName("contents"));
        QVERIFY2(html.contains("<a href=\"topic:open\">Open a file</a>"), qPrintable(html));
        QVERIFY2(html.contains("<a href=\"topic:open\">this</a>"), qPrintable(html));
        QVERIFY2(html.contains("&lt;now&gt; &amp; then."), qPrintable(html));
        QVERIFY2(html.contains("<li>one more</li>\n<li>two</li>"), qPrintable(html));
    }

    // The viewer follows links, goes back, and reports a context the file does not have.
    void viewerNavigatesAndReportsUnknownContext() {
        QTemporaryDir dir;
        QFile f(dir.filePath("h.hlp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("@topic contents 0 Contents\nsee [[open]]\n@topic open 1 Open\nopen text\n");
        // QFile buffers what is written, so the file must be closed before the viewer reads it.
        f.close();
        RecordingDialogs dialogs("RadLoad");
        // The first folder is never made, so the search has to go on to the second.
        HelpViewer viewer(dialogs, "h.hlp", {dir.filePath("missing"), dir.path()});
        QVERIFY(viewer.showContents());
        QCOMPARE(viewer.foundPath(), dir.filePath("h.hlp"));
        QCOMPARE(viewer.currentTopic(), QString("contents"));
        // Emitting the signal stands for a mouse click, with the same "topic:" address that the
        // rendered links carry.
        emit viewer.browser()->anchorClicked(QUrl("topic:open"));
        QCOMPARE(viewer.currentTopic(), QString("open"));
        QVERIFY(viewer.browser()->toPlainText().contains("open text"));
        QVERIFY(!viewer.showContext(7));
        QCOMPARE(dialogs.entries().size(), size_t(1));
        QVERIFY(dialogs.entries()[0].text.contains("no topic for help context 7"));
        // A failed request leaves the topic shown before in place.
        QCOMPARE(viewer.currentTopic(), QString("open"));
    }

    // No help file: the message names each folder it was looked for in once, however the
    // places to look name it.
    void missingFileNamesEachFolderOnce() {
#ifdef Q_OS_WIN
        VORLIX_SKIP("a link to a folder needs an administrator on Windows");
#endif
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("share/vorlix") && QDir(dir.path()).mkpath("bin"));
        // "data" becomes a link to "share", so data/vorlix and share/vorlix are one folder under
        // two names.
        QVERIFY(QFile::link(dir.filePath("share"), dir.filePath("data")));
        const QString data = dir.filePath("share/vorlix");
        const QString bin = dir.filePath("bin");
        RecordingDialogs dialogs("RadLoad");
        // Six places come down to three folders: bin, then share/vorlix named by "..", by a
        // closing slash and through the link, then gone/vorlix named twice. The last does not
        // exist, so its two spellings can be matched only as text.
        HelpViewer viewer(dialogs, "h.hlp",
                          {bin, bin + "/../share/vorlix", data + "/", dir.filePath("data/vorlix"),
                           dir.filePath("gone/vorlix"), dir.filePath("gone/x/../vorlix")});
        QVERIFY(!viewer.showContents());
        QCOMPARE(dialogs.texts(),
                 QStringList{"Cannot find the help file h.hlp. It was looked for in:\n" + bin +
                             "\n" + data + "\n" + dir.filePath("gone/vorlix")});
    }

    // A help file that is no regular file, in the first folder that has one, is named for
    // what it is: not passed over for the copy further on, not called missing, not waited on.
    void specialFileIsNamed_data() {
        testing::addSpecialColumns();
        testing::addSpecialRows();
    }
    void specialFileIsNamed() {
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<testing::Special>(special);
        if (!testing::canMake(kind)) {
            VORLIX_SKIP("root reads any file");
        }
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("first") && QDir(dir.path()).mkdir("second"));
        const QByteArray text = "@topic contents 0 Contents\ncontents text\n";
        // Both folders get a good copy at first. If the viewer passed over the special file, it
        // would find the second copy and showContents would succeed.
        for (const char* folder : {"first", "second"}) {
            QFile f(dir.filePath(QStringLiteral("%1/h.hlp").arg(folder)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        const QString path = dir.filePath("first/h.hlp");
        QVERIFY(testing::makeSpecial(kind, path));
        // Set up before the viewer is used, so that it covers the whole search; the last check
        // needs it not to have stepped in.
        const testing::FifoWatchdog watchdog(path);

        RecordingDialogs dialogs("RadLoad");
        HelpViewer viewer(dialogs, "h.hlp", {dir.filePath("first"), dir.filePath("second")});
        QVERIFY(!viewer.showContents());
        QCOMPARE(dialogs.entries().size(), size_t(1));
        QCOMPARE(dialogs.entries()[0].text,
                 "Cannot read the help file " + QDir::toNativeSeparators(path) + ": " + said);
        QVERIFY(!watchdog.wasReleased());
    }
};

// QTextBrowser is a widget and needs the application object that this main function creates.
QTEST_MAIN(TestHelpViewer)
#include "test_helpviewer.moc"
