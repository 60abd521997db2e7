// What a screen reader user finds in every window of RADLOAD, through Qt's own accessible
// interfaces: each control exposed with its role, name and state, each window with the role of
// a window or a dialog, and no control that is hidden.
#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <cstdint>
#include <vector>

#include "MainRig.h"
#include "ProgrammingRig.h"
#include "programmer/RunRecord.h"
#include "tests/AccessibleTree.h"

using accessibletest::Walk;

namespace {

// Says which window a row of kWindows is about, and so which route walkWindow takes to it. The
// order here and the order of the table need not agree, because each row carries its own value:
// HelpScrolled follows Help here and comes last there. A new value needs a row in the table and a
// way up in walkWindow.
enum class Window {
    // Has no case of its own in walkWindow: the default branch answers for it.
    Main,
    FileMenu,
    RadioMenu,
    OptionsMenu,
    HelpMenu,
    Port,
    Devices,
    About,
    // This and ProgrammingWriting run on the engine's rig, not on MainRig, and differ only in
    // whether OK has been pressed before the walk.
    ProgrammingReady,
    ProgrammingWriting,
    Help,
    HelpScrolled,
    // Bench and Record are prepared in walkBench, because both need files in place before the
    // window is opened.
    Bench,
    Record,
};

// One row of the table: how to reach a window and the whole tree expected there. The lines are
// compared as an ordered list, so a control added, renamed, moved or newly hidden changes the row.
// Two spaces of indent stand for one level, then come role, name in quotes, description in
// parentheses and states in brackets, the last two only where there are any.
struct Exposed {
    Window window;
    // Also the name of the row in the test's output, so it should differ from row to row.
    const char* shown;  // the window as the user meets it
    // Holds nothing that changes from run to run: paths in the temporary folder are written as
    // <folder> or <record>, which walkBench puts into the found lines too.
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
         "  MenuItem \"Program Bench\u2026\" [disabled]",
         "  MenuItem \"Retain User Programming Info\" [checkable checked]",
         "  Separator \"\" [disabled]",
         "  MenuItem \"Run Record\u2026\"",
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
    // Each row read as one sentence where the row begins, with all its radio said in its
    // description.
    {Window::Bench,
     "bench window after a run",
     {
         "Window \"Program Bench\"",
         "  StaticText \"File:\" [read-only]",
         "  StaticText \"<folder>/RADIO.OBJ\" (<folder>/RADIO.OBJ) [read-only]",
         "  StaticText \"Retain User Programming Info:\" [read-only]",
         "  StaticText \"on\" [read-only]",
         "  Tree \"Radios\" [focusable]",
         "    ColumnHeader \"Port\"",
         "    ColumnHeader \"Device\"",
         "    ColumnHeader \"State\"",
         "    ColumnHeader \"Progress\"",
         "    ColumnHeader \"Pages\"",
         "    ColumnHeader \"Time\"",
         "    TreeItem \"/dev/ttyUSB0, done, 1 page, 0:07\" (done) [focusable]",
         "    TreeItem \"/dev/ttyUSB0\" [focusable]",
         "    TreeItem \"done\" [focusable]",
         "    TreeItem \"100%\" [focusable]",
         "    TreeItem \"1\" [focusable]",
         "    TreeItem \"0:07\" [focusable]",
         "    TreeItem \"/dev/ttyUSB1, Stopped at page 0: Time out error 1!, 0 pages, 0:02\" "
         "(Stopped at page 0: Time out error 1!\nTime out error 1!) [focusable]",
         "    TreeItem \"/dev/ttyUSB1\" [focusable]",
         "    TreeItem \"Stopped at page 0: Time out error 1!\" [focusable]",
         "    TreeItem \"0%\" [focusable]",
         "    TreeItem \"0\" [focusable]",
         "    TreeItem \"0:02\" [focusable]",
         "    TreeItem \"/dev/ttyUSB2, done, 1 page, 0:07\" (done) [focusable]",
         "    TreeItem \"/dev/ttyUSB2\" [focusable]",
         "    TreeItem \"done\" [focusable]",
         "    TreeItem \"100%\" [focusable]",
         "    TreeItem \"1\" [focusable]",
         "    TreeItem \"0:07\" [focusable]",
         "  Button \"Add Port\u2026\" [focusable]",
         "  Button \"Remove\" [disabled focusable]",
         "  Button \"Start\" [focusable]",
         "  Button \"Cancel\" [disabled focusable]",
         "  Button \"Close\" [focusable]",
         "  StaticText \"Bench\" (3 radios: 2 done, 1 stopped) [read-only]",
     }},
    // Newest first; a run's whole line in the description of its first cell.
    {Window::Record,
     "run record window",
     {
         "Window \"Run Record\"",
         "  StaticText \"Outcome:\" [read-only]",
         "  ComboBox \"All outcomes\" [focusable]",
         "  StaticText \"File:\" [read-only]",
         "  ComboBox \"All files\" [focusable]",
         "  Tree \"Runs, newest first\" [focusable]",
         "    ColumnHeader \"Start\"",
         "    ColumnHeader \"Port\"",
         "    ColumnHeader \"Device\"",
         "    ColumnHeader \"Outcome\"",
         "    ColumnHeader \"Message\"",
         "    ColumnHeader \"Pages written\"",
         "    ColumnHeader \"Duration (s)\"",
         "    ColumnHeader \"Object file\"",
         "    ColumnHeader \"Retain\"",
         "    ColumnHeader \"User\"",
         "    ColumnHeader \"Computer\"",
         "    ColumnHeader \"Object file SHA-256\"",
         "    ColumnHeader \"boot.obj SHA-256\"",
         "    ColumnHeader \"RADLOAD version\"",
         "    ColumnHeader \"End\"",
         "    TreeItem \"2024-05-17T14:05:00+02:00\" (Start: 2024-05-17T14:05:00+02:00\nEnd: "
         "2024-05-17T14:05:04+02:00\nUser: tech\nComputer: bench1\nRADLOAD version: 1.0.0\nObject "
         "file: /fw/RADIO.OBJ\nObject file SHA-256: aa\nboot.obj SHA-256: bb\nRetain: on\nPort: "
         "COM4\nDevice: /dev/ttyUSB1\nOutcome: stopped\nMessage: Stopped at page 36: Time out "
         "error 2!\nPages written: 13\nDuration (s): 4) [focusable]",
         "    TreeItem \"COM4\" [focusable]",
         "    TreeItem \"/dev/ttyUSB1\" [focusable]",
         "    TreeItem \"stopped\" [focusable]",
         "    TreeItem \"Stopped at page 36: Time out error 2!\" [focusable]",
         "    TreeItem \"13\" [focusable]",
         "    TreeItem \"0:04\" [focusable]",
         "    TreeItem \"/fw/RADIO.OBJ\" [focusable]",
         "    TreeItem \"on\" [focusable]",
         "    TreeItem \"tech\" [focusable]",
         "    TreeItem \"bench1\" [focusable]",
         "    TreeItem \"aa\" [focusable]",
         "    TreeItem \"bb\" [focusable]",
         "    TreeItem \"1.0.0\" [focusable]",
         "    TreeItem \"2024-05-17T14:05:04+02:00\" [focusable]",
         "    TreeItem \"2024-05-17T14:03:07+02:00\" (Start: 2024-05-17T14:03:07+02:00\nEnd: "
         "2024-05-17T14:03:22+02:00\nUser: tech\nComputer: bench1\nRADLOAD version: 1.0.0\nObject "
         "file: /fw/RADIO.OBJ\nObject file SHA-256: aa\nboot.obj SHA-256: bb\nRetain: on\nPort: "
         "COM3\nDevice: /dev/ttyUSB0\nOutcome: done\nMessage: RADIO.OBJ programmed on COM3, 49 "
         "pages, 0:15\nPages written: 49\nDuration (s): 15) [focusable]",
         "    TreeItem \"COM3\" [focusable]",
         "    TreeItem \"/dev/ttyUSB0\" [focusable]",
         "    TreeItem \"done\" [focusable]",
         "    TreeItem \"RADIO.OBJ programmed on COM3, 49 pages, 0:15\" [focusable]",
         "    TreeItem \"49\" [focusable]",
         "    TreeItem \"0:15\" [focusable]",
         "    TreeItem \"/fw/RADIO.OBJ\" [focusable]",
         "    TreeItem \"on\" [focusable]",
         "    TreeItem \"tech\" [focusable]",
         "    TreeItem \"bench1\" [focusable]",
         "    TreeItem \"aa\" [focusable]",
         "    TreeItem \"bb\" [focusable]",
         "    TreeItem \"1.0.0\" [focusable]",
         "    TreeItem \"2024-05-17T14:03:22+02:00\" [focusable]",
         "  Button \"Open Folder\" [focusable]",
         "  Button \"Close\" [focusable]",
         "  StaticText \"Run record\" (2 of 2 runs shown, from <record>) [read-only]",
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

// The bench window after a run of three radios, the second of which stopped; the run record's
// window on a record of two runs. The test's folder is shown as <folder>.
Walk walkBench(Window window) {
    // Lives only as long as this call, and the windows and the temporary folder go with it. The
    // walk therefore has to be finished, and its lines edited, before either return.
    shelltest::MainRig rig;
    // The record window needs no radio and no object file, only a record to read, so this branch
    // is complete in itself and returns before the bench is set up.
    if (window == Window::Record) {
        // Written before the program starts, so the two runs are there whenever it reads them. The
        // older run comes first in the file while the table expects the newer one first, which
        // shows that the window turns the order round. The first message is quoted because it
        // contains commas. The last field is in seconds: 15 is expected as 0:15 in the list and as
        // 15 in the description.
        shelltest::writeFile(
            rig.recordPath,
            programmer::RunRecord::byteOrderMark() + programmer::RunRecord::headingLine() +
                "2024-05-17T14:03:07+02:00,2024-05-17T14:03:22+02:00,tech,bench1,1.0.0,"
                "/fw/RADIO.OBJ,aa,bb,on,COM3,/dev/ttyUSB0,done,"
                "\"RADIO.OBJ programmed on COM3, 49 pages, 0:15\",49,15\r\n"
                "2024-05-17T14:05:00+02:00,2024-05-17T14:05:04+02:00,tech,bench1,1.0.0,"
                "/fw/RADIO.OBJ,aa,bb,on,COM4,/dev/ttyUSB1,stopped,"
                "Stopped at page 36: Time out error 2!,13,4\r\n");
        // A reference into the rig, which owns the program; it must not outlive the rig or a
        // second start().
        programmer::RadLoad& app = rig.start();
        // Opens the window by way of the menu item, as a user would, so the connection between the
        // two is covered as well.
        rig.action("recordAction")->trigger();
        // Wide enough for every column, whatever the font.
        app.recordWindow().resize(4000, 520);
        // Lets Qt deliver the events that showing and resizing have queued, so that the walk meets
        // the list in its final layout.
        QCoreApplication::processEvents();
        // Not const, because the lines are edited below.
        Walk found = accessibletest::walk(&app.recordWindow());
        // The temporary folder has another name in each run, so the path has to become a fixed
        // word before the comparison. The search uses native separators, the form in which the
        // window is expected to show the path; in any other form nothing would be replaced and the
        // row would fail.
        for (QString& line : found.lines) {
            line.replace(QDir::toNativeSeparators(rig.recordPath), QStringLiteral("<record>"));
        }
        return found;
    }
    // The temporary folder is new, so the copy meets no older boot.obj, which QFile::copy would
    // refuse to overwrite.
    QFile::copy(VORLIX_SOURCE_DIR "/programmer/demo/boot.obj", rig.dir.filePath("boot.obj"));
    // One Intel HEX data record and the end record. The first holds 16 bytes, 00 to 0F, for
    // address 0. Its checksum makes the sum of all its bytes zero modulo 256: 10 + 78 (the sum of
    // the data) is 88 in hex, and 100 - 88 is 78. Change a data byte and the last two digits must
    // change too. So little data fills a single page, hence "1 page" in the expected rows.
    shelltest::writeFile(rig.dir.filePath("RADIO.OBJ"),
                         ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
    // Has to be set before addPorts, because the rig calls it while it makes each row's radio. The
    // rig outlives every call, so the capture by reference holds.
    rig.prepareBenchRadio = [&rig](shelltest::BenchRadio& r) {
        // The rig calls this before it adds the new radio to benchRadios, so the size is the index
        // of the radio being made: 0 for /dev/ttyUSB0, 1 for /dev/ttyUSB1, 2 for /dev/ttyUSB2.
        // Only the second gets the fault, and its row is the one expected to stop at page 0 with
        // "Time out error 1!".
        if (rig.benchRadios.size() == 1) {
            r.radio.setFault(radiosim::Fault::NoHeaderAck, 0);
        }
    };
    programmer::RadLoad& app = rig.start();
    // Queues the answer before the dialog is asked for. With an empty queue the chooser behaves
    // like a cancelled dialog and no file would be chosen.
    rig.files.choose(rig.dir.filePath("RADIO.OBJ"));
    rig.action("openAction")->trigger();
    // Must follow the choice of a file: until then the item is disabled, as the Radio menu's row
    // shows, and triggering a disabled action does nothing.
    rig.action("benchAction")->trigger();
    // Makes the three rows, and with each its simulated radio, in this order; the fault above
    // counts on it.
    app.benchWindow().addPorts({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
    shelltest::find<QPushButton>(app.benchWindow(), "startButton")->click();
    // The limit is virtual time, so a long one costs little. The expected runs last 7 seconds at
    // most, far below the 60 allowed. A run still going at the limit would show in the states of
    // the rows.
    rig.scheduler.advanceUntil([&] { return !app.benchWindow().isRunning(); }, 60'000);
    // One redraw interval more, so that an update still due when the last radio finished has
    // reached the list before it is read.
    rig.scheduler.advance(programmer::BenchWindow::kRedrawMs);
    // The list lays its rows out once the window's layout has run.
    QCoreApplication::processEvents();
    Walk found = accessibletest::walk(&app.benchWindow());
    // The path stands twice in the line of the file's label, as its name and as its description.
    // QString::replace changes every occurrence, so one call covers both.
    for (QString& line : found.lines) {
        line.replace(QDir::toNativeSeparators(rig.dir.filePath("RADIO.OBJ")),
                     QStringLiteral("<folder>/RADIO.OBJ"));
    }
    return found;
}

// Opens the menu with popup(), which returns at once; exec() would wait in a loop of its own until
// somebody closed the menu. The walk runs while the menu is open, and the menu is closed again
// before the rig is taken down.
Walk walkOpenMenu(shelltest::MainRig& rig, const char* name) {
    auto* menu = shelltest::find<QMenu>(rig.window(), name);
    menu->popup(rig.window().mapToGlobal(QPoint(0, 0)));
    const Walk found = accessibletest::walk(menu);
    menu->close();
    return found;
}

// The radio communication window at Ready for Programming, or a moment after OK.
Walk walkProgramming(bool writing) {
    // The rig's constructor has already started the engine, so what remains is to supply the file
    // and show the window.
    programmingtest::Rig rig;
    rig.writeFile("RADIO.OBJ", programmingtest::hexFile(std::vector<std::uint8_t>(4096, 0x5A)));
    // Waits up to 5 seconds of virtual time. QVERIFY cannot be used here, since it leaves with a
    // plain return and this function returns a value. An empty Walk does the same job: it matches
    // no row of the table, so the test fails, with the warning to tell why.
    if (!rig.showUntilReady()) {
        qWarning("the simulated radio did not get ready");
        return {};
    }
    if (writing) {
        rig.pressOk();
        // Half a second lands in the middle of the writing: gaugeTellsTheProgress finds pages
        // still being written at 200, 400 and 600 ms after OK. Much later the run could be over
        // and the window in another state.
        rig.scheduler.advance(500);
    }
    // The walk is complete before the rig, and the window with it, is destroyed on return.
    return accessibletest::walk(&rig.window);
}

// The program started on a fresh settings file, the window brought up as the user does.
Walk walkWindow(Window window) {
    // These two groups leave before the environment is touched, as they build rigs of their own.
    if (window == Window::ProgrammingReady || window == Window::ProgrammingWriting) {
        return walkProgramming(window == Window::ProgrammingWriting);
    }
    if (window == Window::Bench || window == Window::Record) {
        return walkBench(window);
    }
    // Devices of fixed names, so what the port buttons and the dialog say of them is the same
    // on every machine.
    const char* const kVariables[] = {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"};
    // The variables get /nonexistent/ttyA to /nonexistent/ttyD, so i = 2 sets VORLIX_COM3 to
    // /nonexistent/ttyC. The sum 'A' + i is an int, and the cast makes it a letter again. They
    // must be set before the program starts and reads them.
    for (int i = 0; i < 4; ++i) {
        qputenv(kVariables[i], QByteArray("/nonexistent/tty") + char('A' + i));
    }
    // The environment belongs to the whole process, so variables left behind would reach the rows
    // that follow. A destructor clears them on whichever return the switch takes.
    struct Unset {
        const char* const* names;
        ~Unset() {
            for (int i = 0; i < 4; ++i) {
                qunsetenv(names[i]);
            }
        }
    } unset{kVariables};
    // Declared after unset, and so destroyed before it: the variables stay in place until the
    // program is gone.
    shelltest::MainRig rig;
    // Listed before the start, so that even the first scan finds it. The numbers are the USB
    // vendor and product, which the dialog is expected to show as four hex digits, leading zero
    // included: 0403 and 6001.
    rig.devices->found.push_back({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB serial"),
                                  QStringLiteral("Maker"), QStringLiteral("A1B2"), 0x0403, 0x6001});
    // No settings file has been written in the new folder, so the program comes up with its
    // defaults, as at a first start.
    programmer::RadLoad& app = rig.start();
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
            // Chosen before the dialog is shown, since the expected row has COM1 checked.
            app.portDialog().setSelectedPort(QStringLiteral("COM1"));
            // show() instead of exec(), here and for the other dialogs, so that control comes back
            // for the walk.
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
            // The topic that the last row of the table expects, "Messages and what they mean". It
            // is opened directly, without the contents before it, which is why Back is still
            // disabled there.
            app.helpViewer().showContext(6);
            return accessibletest::walk(&app.helpViewer());
        // Stands for Window::Main. A value without a case would land here as well and be compared
        // with the main window's tree, and the default keeps the compiler from warning about it.
        default:
            return accessibletest::walk(&app.mainWindow());
    }
}

}  // namespace

// One test goes through the table of windows in a single fixed state each; the other follows the
// progress bar while its name and value change.
class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with everyControlOfEveryWindow by the _data suffix and runs that test
    // once for each row added here.
    void everyControlOfEveryWindow_data() {
        // Passes only the index, so Exposed need not be made known to Qt's meta-type system.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kWindows)); ++i) {
            QTest::newRow(kWindows[i].shown) << i;
        }
    }
    // The first row starts the program for the first time in this test: the help viewer's
    // window role is in place from its start.
    void everyControlOfEveryWindow() {
        QFETCH(int, row);
        const Walk found = walkWindow(kWindows[row].window);
        // A copy, because the Windows branch below rewrites some lines and the table itself is
        // const.
        QStringList expected = kWindows[row].lines;
#ifdef Q_OS_WIN
        // Qt names a combo box by its text on Linux, by its accessible name on Windows.
        for (int i = 0; i + 1 < expected.size(); ++i) {
            // Keeps the indent and whatever follows the name, so that only the name between the
            // quotes is exchanged.
            static const QRegularExpression combo(QStringLiteral("^( *)ComboBox \".*\" (.*)$"));
            // Takes the combo box's accessible name from the line of its edit field: "COM1 device
            // path" gives "COM1 device".
            static const QRegularExpression edit(QStringLiteral("^ *EditableText \"(.*) path\" "));
            const QRegularExpressionMatch c = combo.match(expected[i]);
            const QRegularExpressionMatch e = edit.match(expected[i + 1]);
            // Both must match, which limits the change to combo boxes with an edit field on the
            // next line. The line ComboBox "/nonexistent/ttyA" [focusable] becomes ComboBox "COM1
            // device" [focusable], its indent unchanged. The loop stops one line early because it
            // looks at pairs.
            if (c.hasMatch() && e.hasMatch()) {
                expected[i] = c.captured(1) + "ComboBox \"" + e.captured(1) + "\" " + c.captured(2);
            }
        }
        // So is the run record's filter, which cannot be typed in.
        expected.replaceInStrings(QStringLiteral("ComboBox \"All outcomes\""),
                                  QStringLiteral("ComboBox \"Outcome\""));
        // Includes the role in the search, so that only the combo box's own line can match; in the
        // other rows this changes nothing.
        expected.replaceInStrings(QStringLiteral("ComboBox \"All files\""),
                                  QStringLiteral("ComboBox \"Object file\""));
#endif
        // QCOMPARE reports only the first difference between two lists and then leaves the test.
        // Printing the whole tree first shows everything that changed and gives the text for a new
        // row.
        if (found.lines != expected) {
            qInfo("found:\n%s", qPrintable(found.lines.join(QLatin1Char('\n'))));
        }
        QCOMPARE(found.lines, expected);
        // Checked apart from the lines, as the table itself has entries with an empty name, such
        // as separators and the cells of a device without a description. Those are accepted there
        // and must still leave this list empty.
        QCOMPARE(found.unnamed, QStringList());
    }

    // While the pages are written the window's label is empty: the gauge tells what goes on
    // and how far it is, in words, as the bar shows it.
    void gaugeTellsTheProgress() {
        programmingtest::Rig rig;
        rig.writeFile("RADIO.OBJ", programmingtest::hexFile(std::vector<std::uint8_t>(4096, 0x5A)));
        QVERIFY(rig.showUntilReady());
        // The interface belongs to Qt, so the test does not delete it. It can be asked for
        // although the bar is still hidden at this point.
        QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(rig.progressBar);
        // At Ready for Programming the boot code has been sent, so the gauge still carries that
        // stage's name and stands at its end.
        QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Sending the boot code"));
        QCOMPARE(gauge->text(QAccessible::Value), QStringLiteral("100%"));
        rig.pressOk();
        // Looks at 200, 400 and 600 ms after OK, so the texts are seen to follow the bar and not
        // just to be right once.
        for (int step = 0; step < 3; ++step) {
            rig.scheduler.advance(200);
            QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Writing the pages"));
            // Read from the bar instead of being fixed in the test. Virtual time stands still
            // between the calls, so bar and accessible interface are compared at the same moment.
            const int page = rig.progressBar->value();
            QVERIFY(page > 0);
            // The number goes in first and the bar's text last, since that text may hold a percent
            // sign. A bar at 51 that reads 10% would have to be told as "page 51, 10%".
            QCOMPARE(gauge->text(QAccessible::Value),
                     QStringLiteral("page %1, %2").arg(page).arg(rig.progressBar->text()));
            // The same position as a number, for readers that use the value interface and not the
            // text.
            QCOMPARE(gauge->valueInterface()->currentValue().toInt(), page);
            // A fixed number and not the bar's own maximum, so that a change of the range is
            // noticed here.
            QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 511);
        }
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
