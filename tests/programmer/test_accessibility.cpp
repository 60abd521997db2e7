// What a screen reader user finds in every window of RADLOAD, through Qt's own accessible
// interfaces: each control exposed with its role, name and state, each window with the role of
// a window or a dialog, and no control that is hidden.
#include <QAccessible>
#include <QMenu>
#include <QtTest>
#include <cstdint>
#include <vector>

#include "MainRig.h"
#include "ProgrammingRig.h"
#include "tests/AccessibleTree.h"

using accessibletest::Walk;

namespace {

// States to inspect rather than plain windows: one window can appear twice, as the programming
// window and the help viewer do. walkWindow() turns each value into a window on screen; a new
// value needs a case there, or it is walked as the main window.
enum class Window {
    Main,
    FileMenu,
    RadioMenu,
    OptionsMenu,
    HelpMenu,
    Port,
    Devices,
    About,
    ProgrammingReady,
    ProgrammingWriting,
    Help,
    HelpScrolled,
};

// One row of the table below: the state to bring up and the exact text its accessible tree must
// give.
struct Exposed {
    Window window;
    const char* shown;  // the window as the user meets it
    // One line per exposed control, parents before children and two more spaces for each level. A
    // line holds the role, the name in quotes, a description in parentheses where there is one,
    // and the states in brackets. Order counts, because the whole list is compared.
    QStringList lines;
};

// Every window and menu of the program, and what a screen reader finds there.
const Exposed kWindows[] = {
    {Window::Main,
     "main window at the first start",
     {
         "Window \"VORLIX Software Programmer\"",
         "  MenuBar \"\"",
         "    MenuItem \"File\"",
         "    MenuItem \"Radio\"",
         "    MenuItem \"Options\"",
         "    MenuItem \"Help\"",
         "  Client \"\"",
         "    Graphic \"VORLIX radio\" [read-only]",
         "    Graphic \"VORLIX logo\" [read-only]",
         "    StaticText \"File:\" [read-only]",
         "    StaticText \"None\" [read-only]",
         "  StatusBar \"Status\" [read-only]",
         "    StaticText \"Last run\" [read-only]",
     }},
    {Window::FileMenu,
     "File menu open",
     {
         "PopupMenu \"File\"",
         "  MenuItem \"Open\"",
         "  Separator \"\" [disabled]",
         "  MenuItem \"Exit\"",
     }},
    {Window::RadioMenu,
     "Radio menu open, no file chosen",
     {
         "PopupMenu \"Radio\"",
         "  MenuItem \"Program\" [disabled]",
         "  MenuItem \"Retain User Programming Info\" [checkable checked]",
     }},
    {Window::OptionsMenu,
     "Options menu open",
     {
         "PopupMenu \"Options\"",
         "  MenuItem \"Port\"",
         "  MenuItem \"Serial Devices\u2026\"",
         "  MenuItem \"Save Settings on Exit\" [checkable checked]",
     }},
    {Window::HelpMenu,
     "Help menu open",
     {
         "PopupMenu \"Help\"",
         "  MenuItem \"Contents\"",
         "  Separator \"\" [disabled]",
         "  MenuItem \"About\"",
     }},
    {Window::Port,
     "port dialog, COM1 handed in",
     {
         "Dialog \"Select Port\"",
         "  Grouping \"Com Port\"",
         "    RadioButton \"COM1\" (/nonexistent/ttyA (environment variable VORLIX_COM1; missing)) "
         "[checkable checked focusable]",
         "    RadioButton \"COM2\" (/nonexistent/ttyB (environment variable VORLIX_COM2; missing)) "
         "[checkable focusable]",
         "    RadioButton \"COM3\" (/nonexistent/ttyC (environment variable VORLIX_COM3; missing)) "
         "[checkable focusable]",
         "    RadioButton \"COM4\" (/nonexistent/ttyD (environment variable VORLIX_COM4; missing)) "
         "[checkable focusable]",
         "  Button \"OK\" [default focusable]",
         "  Button \"Cancel\" [focusable]",
     }},
    // The one device the machine has, and each port's missing one: shown, not hidden.
    {Window::Devices,
     "serial devices dialog",
     {
         "Dialog \"Serial Devices\"",
         "  Grouping \"Serial devices on this machine\"",
         "    Tree \"Serial devices\" [focusable]",
         "      ColumnHeader \"Device\"",
         "      ColumnHeader \"Description\"",
         "      ColumnHeader \"Manufacturer\"",
         "      ColumnHeader \"Serial number\"",
         "      ColumnHeader \"USB vendor\"",
         "      ColumnHeader \"USB product\"",
         "      TreeItem \"/dev/ttyUSB0\" [focusable]",
         "      TreeItem \"USB serial\" [focusable]",
         "      TreeItem \"Maker\" [focusable]",
         "      TreeItem \"A1B2\" [focusable]",
         "      TreeItem \"0403\" [focusable]",
         "      TreeItem \"6001\" [focusable]",
         "      TreeItem \"/nonexistent/ttyA\" [focusable]",
         "      TreeItem \"missing (COM1 opens it)\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"/nonexistent/ttyB\" [focusable]",
         "      TreeItem \"missing (COM2 opens it)\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"/nonexistent/ttyC\" [focusable]",
         "      TreeItem \"missing (COM3 opens it)\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"/nonexistent/ttyD\" [focusable]",
         "      TreeItem \"missing (COM4 opens it)\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "      TreeItem \"\" [focusable]",
         "    Button \"Refresh\" [focusable]",
         "  Grouping \"What each port name opens\"",
         "    StaticText \"COM1\" [read-only]",
         "    ComboBox \"/nonexistent/ttyA\" [focusable]",
         "      EditableText \"COM1 device path\" [focusable]",
         "    StaticText \"environment variable VORLIX_COM1; missing\" [read-only]",
         "    StaticText \"COM2\" [read-only]",
         "    ComboBox \"/nonexistent/ttyB\" [focusable]",
         "      EditableText \"COM2 device path\" [focusable]",
         "    StaticText \"environment variable VORLIX_COM2; missing\" [read-only]",
         "    StaticText \"COM3\" [read-only]",
         "    ComboBox \"/nonexistent/ttyC\" [focusable]",
         "      EditableText \"COM3 device path\" [focusable]",
         "    StaticText \"environment variable VORLIX_COM3; missing\" [read-only]",
         "    StaticText \"COM4\" [read-only]",
         "    ComboBox \"/nonexistent/ttyD\" [focusable]",
         "      EditableText \"COM4 device path\" [focusable]",
         "    StaticText \"environment variable VORLIX_COM4; missing\" [read-only]",
         "  Button \"OK\" [default focusable]",
         "  Button \"Cancel\" [focusable]",
     }},
    {Window::About,
     "About box",
     {
         "Dialog \"About VORLIX Software Programmer\"",
         "  Border \"\"",
         "    Client \"\"",
         "      Graphic \"VORLIX logo\" [read-only]",
         "    Graphic \"Program icon\" [read-only]",
         "    StaticText \"VORLIX Software Programmer\" [read-only]",
         "    StaticText \"Version 1.0\" [read-only]",
         "    StaticText \"Copyright \u00A9 1996 VORLIX Radio Systems\" [read-only]",
         "  Button \"OK\" [default focusable]",
     }},
    // The progress bar is hidden until the pages are written.
    {Window::ProgrammingReady,
     "programming window at Ready for Programming",
     {
         "Dialog \"Programming\"",
         "  StaticText \"Ready for Programming\" [read-only]",
         "  Button \"OK\" [default focusable]",
         "  Button \"Cancel\" [focusable]",
     }},
    // OK and Cancel are hidden while the pages are written.
    {Window::ProgrammingWriting,
     "programming window writing the pages",
     {
         "Dialog \"Programming\"",
         "  StaticText \"\" [read-only]",
         "  ProgressBar \"Writing the pages\" [read-only]",
     }},
    // The contents topic needs no scroll bar, so none is exposed.
    {Window::Help,
     "help viewer on its contents",
     {
         "Window \"Help - RadLoad Help: Contents\"",
         "  StaticText \"Help topic\" [read-only focusable]",
         "    Client \"\"",
         "  Button \"Contents\" [focusable]",
         "  Button \"Back\" [disabled focusable]",
     }},
    {Window::HelpScrolled,
     "help viewer on a topic longer than the window",
     {
         "Window \"Help - Messages and what they mean\"",
         "  StaticText \"Help topic\" [read-only focusable]",
         "    Client \"\"",
         "    Client \"\"",
         "      ScrollBar \"Help topic, up and down\"",
         "  Button \"Contents\" [focusable]",
         "  Button \"Back\" [disabled focusable]",
     }},
};

// Opens the named menu of the main window, records its tree and closes it again. The program must
// already be started, since the menu is looked up in its window.
Walk walkOpenMenu(shelltest::MainRig& rig, const char* name) {
    auto* menu = shelltest::find<QMenu>(rig.window(), name);
    // popup() returns at once, where exec() would enter a loop of its own and hold up the walk
    // until the menu was closed. It takes screen coordinates, hence mapToGlobal().
    menu->popup(rig.window().mapToGlobal(QPoint(0, 0)));
    // The walk is taken while the menu is open and kept in a local, so closing the menu comes
    // after everything has been read.
    const Walk found = accessibletest::walk(menu);
    menu->close();
    return found;
}

// The radio communication window at Ready for Programming, or a moment after OK.
Walk walkProgramming(bool writing) {
    // This window runs on the engine's rig with its simulated radio, not on the MainRig that the
    // other windows share.
    programmingtest::Rig rig;
    rig.writeFile("RADIO.OBJ", programmingtest::hexFile(std::vector<std::uint8_t>(4096, 0x5A)));
    if (!rig.showUntilReady()) {
        qWarning("the simulated radio did not get ready");
        // An empty walk matches no row of the table, so the calling test fails at its comparison,
        // and the warning above tells why.
        return {};
    }
    if (writing) {
        rig.pressOk();
        // Half a second of virtual time after OK the writing must still be under way: the expected
        // tree has the progress bar and neither button.
        rig.scheduler.advance(500);
    }
    return accessibletest::walk(&rig.window);
}

// The program started on a fresh settings file, the window brought up as the user does.
Walk walkWindow(Window window) {
    // The programming window needs neither the port variables nor the main program, so its two
    // states leave before any of that is set up.
    if (window == Window::ProgrammingReady || window == Window::ProgrammingWriting) {
        return walkProgramming(window == Window::ProgrammingWriting);
    }
    // Devices of fixed names, so what the port buttons and the dialog say of them is the same
    // on every machine.
    const char* const kVariables[] = {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"};
    // Gives COM1 to COM4 the paths /nonexistent/ttyA to /nonexistent/ttyD: for i = 2, VORLIX_COM3
    // becomes /nonexistent/ttyC. The table expects each of them to be reported as missing, so the
    // paths must not exist on the machine running the test.
    for (int i = 0; i < 4; ++i) {
        qputenv(kVariables[i], QByteArray("/nonexistent/tty") + char('A' + i));
    }
    // Removes the variables on whichever return the switch below takes, so they do not leak into
    // later tests. It is declared before the rig and therefore destroyed after it: the program is
    // gone before its variables are. The name array is declared earlier still, so the pointer
    // stays valid in the destructor.
    struct Unset {
        const char* const* names;
        ~Unset() {
            for (int i = 0; i < 4; ++i) {
                qunsetenv(names[i]);
            }
        }
    } unset{kVariables};
    shelltest::MainRig rig;
    // The list is filled before the program starts and is shared with it through the rig. The
    // vendor and product numbers are expected in the dialog as four hexadecimal digits without a
    // prefix: 0x0403 as "0403".
    rig.devices->found.push_back({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB serial"),
                                  QStringLiteral("Maker"), QStringLiteral("A1B2"), 0x0403, 0x6001});
    programmer::RadLoad& app = rig.start();
    // Each case shows its window and walks it before returning. The walk is finished before the
    // rig is destroyed, so the result describes a live window.
    switch (window) {
        case Window::FileMenu:
            return walkOpenMenu(rig, "fileMenu");
        case Window::RadioMenu:
            return walkOpenMenu(rig, "radioMenu");
        case Window::OptionsMenu:
            return walkOpenMenu(rig, "optionsMenu");
        case Window::HelpMenu:
            return walkOpenMenu(rig, "helpMenu");
        case Window::Port:
            // The selection is made before the dialog is shown; it is what puts "checked" on COM1
            // in the expected lines.
            app.portDialog().setSelectedPort(QStringLiteral("COM1"));
            app.portDialog().show();
            return accessibletest::walk(&app.portDialog());
        case Window::Devices:
            app.devicesDialog().show();
            // The list lays its rows out once the dialog's layout has run.
            QCoreApplication::processEvents();
            return accessibletest::walk(&app.devicesDialog());
        case Window::About:
            app.aboutBox().show();
            return accessibletest::walk(&app.aboutBox());
        case Window::Help:
            app.helpViewer().showContents();
            return accessibletest::walk(&app.helpViewer());
        case Window::HelpScrolled:
            // Opens the topic titled "Messages and what they mean", which is long enough to need
            // the scroll bar. It is the first topic this viewer shows, and the table expects Back
            // to be disabled, just as on the contents page.
            app.helpViewer().showContext(6);
            return accessibletest::walk(&app.helpViewer());
        // Only Main arrives here: the menus, dialogs and help states have cases of their own, and
        // the two programming states returned earlier.
        default:
            return accessibletest::walk(&app.mainWindow());
    }
}

}  // namespace

// Compares the accessible tree of every state in the table, then follows the progress bar's spoken
// text through a running write.
class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlOfEveryWindow_data() {
        QTest::addColumn<int>("row");
        // The test data carries only the row's index, an int that QFETCH can read without
        // registering the Exposed type. A new row in kWindows becomes a test of its own with no
        // change here.
        for (int i = 0; i < int(std::size(kWindows)); ++i) {
            QTest::newRow(kWindows[i].shown) << i;
        }
    }
    // The first row starts the program for the first time in this test: the help viewer's
    // window role is in place from its start.
    void everyControlOfEveryWindow() {
        QFETCH(int, row);
        const Walk found = walkWindow(kWindows[row].window);
        // A copy, because the Windows branch below rewrites some lines and the table is constant.
        QStringList expected = kWindows[row].lines;
#ifdef Q_OS_WIN
        // Qt names an editable combo box by its text on Linux, by its accessible name on
        // Windows.
        for (int i = 0; i + 1 < expected.size(); ++i) {
            // The first group keeps the indentation and the second the states, so only the quoted
            // name gets replaced.
            static const QRegularExpression combo(QStringLiteral("^( *)ComboBox \".*\" (.*)$"));
            // Takes the name without its last word: "COM1 device path" gives "COM1 device".
            static const QRegularExpression edit(QStringLiteral("^ *EditableText \"(.*) path\" "));
            // A combo box line is changed only when the next line is its edit field, which is why
            // the loop stops one short of the end. ComboBox "/nonexistent/ttyA" followed by
            // EditableText "COM1 device path" becomes ComboBox "COM1 device", with indentation and
            // states as they were.
            const QRegularExpressionMatch c = combo.match(expected[i]);
            const QRegularExpressionMatch e = edit.match(expected[i + 1]);
            if (c.hasMatch() && e.hasMatch()) {
                expected[i] = c.captured(1) + "ComboBox \"" + e.captured(1) + "\" " + c.captured(2);
            }
        }
#endif
        // QCOMPARE reports only the first element that differs between two lists, so the whole
        // tree is printed first; it shows what moved, and can be checked against the table.
        if (found.lines != expected) {
            qInfo("found:\n%s", qPrintable(found.lines.join(QLatin1Char('\n'))));
        }
        QCOMPARE(found.lines, expected);
        // Checked apart from the lines, which may hold empty names the table accepts, such as the
        // menu bar's. Whatever the walk collected as unnamed fails the test.
        QCOMPARE(found.unnamed, QStringList());
    }

    // While the pages are written the window's label is empty: the gauge tells what goes on
    // and how far it is, in words, as the bar shows it.
    void gaugeTellsTheProgress() {
        programmingtest::Rig rig;
        rig.writeFile("RADIO.OBJ", programmingtest::hexFile(std::vector<std::uint8_t>(4096, 0x5A)));
        QVERIFY(rig.showUntilReady());
        // Qt keeps and owns this interface for as long as the progress bar lives, so it is not
        // deleted here, and one pointer serves the whole test.
        QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(rig.progressBar);
        // The bar is hidden at this point but can still be asked directly. It holds the finished
        // boot stage until OK starts the pages.
        QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Sending the boot code"));
        QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("100%"));
        rig.pressOk();
        // Samples the write 200, 400 and 600 ms after OK. The page is read from the bar each time
        // instead of being fixed in the test, so the check is that words and bar agree, not how
        // fast pages go out.
        for (int step = 0; step < 3; ++step) {
            rig.scheduler.advance(200);
            QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Writing the pages"));
            const int page = rig.progressBar->value();
            QVERIFY(page > 0);
            // The spoken value joins the page number and the bar's own text, so a change to the
            // bar's format is followed here without an edit.
            QCOMPARE(gauge->text(QAccessible::Value),
                     QStringLiteral("page %1, %2").arg(page).arg(rig.progressBar->text()));
            // The numeric interface counts in pages, not percent: its current value equals the
            // bar's, and its upper end is 511.
            QCOMPARE(gauge->valueInterface()->currentValue().toInt(), page);
            QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 511);
        }
    }
};

// Creates a full QApplication, which the widgets need; the guiless variant would not do.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
