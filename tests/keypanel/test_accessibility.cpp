// What a screen reader user finds on the panel, through Qt's own accessible interfaces: every
// control with its role, name and state, the panel itself as a window, and nothing of the keys
// that lie under the display only for their accelerators.
#include <QAccessible>
#include <QtTest>

#include "PanelBench.h"
#include "tests/AccessibleTree.h"

using namespace kptest;

namespace {

// The panel after its first read-back, the simulated radio showing its usual display.
const QStringList kPanel = {
    "Window \"Vorlix (COM1)\"",
    "  Button \"1\"",
    "  Button \"2\"",
    "  Button \"3\"",
    "  Button \"4\"",
    "  Button \"5\"",
    "  Button \"6\"",
    "  Button \"7\"",
    "  Button \"8\"",
    "  Button \"9\"",
    "  Button \"*\"",
    "  Button \"0\"",
    "  Button \"#\"",
    "  Button \"Up\" (Its picture is an arrow pointing up; the key u presses it)",
    "  Button \"Down\" (Its picture is an arrow pointing down; the key d presses it)",
    "  Button \"Left\" (Its picture is an arrow pointing left; the key L presses it)",
    "  Button \"Right\" (Its picture is an arrow pointing right; the key R presses it)",
    "  Button \"end\"",
    "  Button \"send\"",
    "  Button \"c\"",
    "  Button \"sys\"",
    "  Button \"grp\"",
    "  Button \"Refresh display\" (The blank key beside grp)",
    "  Border \"\"",
    "    StaticText \"Radio display, first line\" (VORLIX\nCH 01 438.500) [read-only]",
    "    StaticText \"Radio display, second line\" (PWR HI  SQL 3\nKEY -) [read-only]",
    "  CheckBox \"Auto refresh\" [checkable focusable]",
    "  Grouping \"DTR (power)\"",
    "    RadioButton \"Clear DTR (Pwr on)\" [checkable focusable]",
    "    RadioButton \"Set DTR (Pwr off)\" [checkable checked focusable]",
    "  Grouping \"RTS (boot)\"",
    "    RadioButton \"Clear RTS (boot on)\" [checkable focusable]",
    "    RadioButton \"Set RTS (boot off)\" [checkable checked focusable]",
    "  StaticText \"Open: COM1\" (Open: COM1) [read-only]",
};

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first panel of the program: its interface is made while the panel is built, so
    // this also shows that the window's role is in place by then.
    void everyControlOnThePanel() {
        Bench b;
        KeypadPanel& panel = b.started();
        const accessibletest::Walk found = accessibletest::walk(&panel);
        if (found.lines != kPanel) {
            qInfo("found:\n%s", qPrintable(found.lines.join(QLatin1Char('\n'))));
        }
        QCOMPARE(found.lines, kPanel);
        QCOMPARE(found.unnamed, QStringList());
    }

    // The accelerator keys are in no list a screen reader reads, and asked for directly they
    // say they are not shown; their accelerators still press them.
    void acceleratorKeysAreNotExposed() {
        Bench b;
        KeypadPanel& panel = b.started();
        const PanelControls ui(panel);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel);
        for (int number = 23; number <= KeypadPanel::kKeyCount; ++number) {
            QAccessibleInterface* key = QAccessible::queryAccessibleInterface(panel.key(number));
            QCOMPARE(window->indexOfChild(key), -1);
            QVERIFY(key->state().invisible);
            // Where it lies, a screen reader's pointer finds the display.
            const QPoint at = panel.mapToGlobal(panel.key(number)->geometry().center());
            QAccessibleInterface* hit = window->childAt(at.x(), at.y());
            QVERIFY(hit);
            QCOMPARE(hit->object(), ui.display);
        }
        QTest::keyClick(&panel, 'u');
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), QStringLiteral("uqD"));
    }

    // What the display lines tell follows what they show.
    void displayLinesTellWhatTheyShow() {
        Bench b;
        KeypadPanel& panel = b.started();
        b.click(5);
        b.clock.advance(1000);
        const PanelControls ui(panel);
        for (DisplayLine* line : {ui.displayTop, ui.displayBottom}) {
            QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Description),
                     line->visibleRows().join(QLatin1Char('\n')));
        }
        QVERIFY(ui.displayBottom->visibleRows().join(' ').contains(QStringLiteral("KEY 5")));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
