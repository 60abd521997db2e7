// Every key of the keypad: its place, its face, the command it sends, and every accelerator
// with and without Alt and in either case.
#include <QIcon>
#include <QtTest>

#include "PanelBench.h"

using namespace kptest;

namespace {

// One row holds what both tests expect of a key. The first test uses every field; the second takes
// only the caption, for the accelerator, and the command, for the bytes sent.
struct KeyRow {
    int number;
    // The button's objectName, also used in the test row's name.
    const char* name;
    const char* caption;  // empty for a picture or the blank key
    QRect place;
    // Ends in "@", which stops the sending and is not itself sent.
    const char* command;
    bool picture;
    bool underPanel;  // covered by the display panel: reached only by its accelerator
};

// The numbers do not follow the faces: key "4" is number 21, while number 4 is "*". Rows 23 to 26
// repeat the commands of the picture keys 12 to 15, which have no caption and so no accelerator of
// their own.
const KeyRow kKeys[] = {
    {1, "key1", "&1", {45, 198, 20, 20}, "1qD@", false, false},
    {2, "key2", "&2", {70, 198, 20, 20}, "2qD@", false, false},
    {3, "key3", "&3", {96, 198, 20, 20}, "3qD@", false, false},
    {21, "key4", "&4", {45, 224, 20, 20}, "4qD@", false, false},
    {5, "key5", "&5", {70, 224, 20, 20}, "5qD@", false, false},
    {6, "key6", "&6", {96, 224, 20, 20}, "6qD@", false, false},
    {7, "key7", "&7", {45, 250, 20, 20}, "7qD@", false, false},
    {8, "key8", "&8", {70, 250, 20, 20}, "8qD@", false, false},
    {9, "key9", "&9", {96, 250, 20, 20}, "9qD@", false, false},
    {4, "keyStar", "&*", {45, 275, 20, 20}, "*qD@", false, false},
    {10, "key0", "&0", {70, 275, 20, 20}, "0qD@", false, false},
    {11, "keyHash", "&#", {96, 275, 20, 20}, "#qD@", false, false},
    {12, "keyUp", "", {77, 96, 20, 20}, "uqD@", true, false},
    {13, "keyDown", "", {77, 134, 20, 20}, "dqD@", true, false},
    {14, "keyLeft", "", {45, 115, 20, 20}, "lqD@", true, false},
    {15, "keyRight", "", {109, 115, 20, 20}, "rqD@", true, false},
    {16, "keyEnd", "&end", {26, 147, 32, 20}, "eqD@", false, false},
    {17, "keySend", "&send", {109, 147, 33, 20}, "sqD@", false, false},
    {18, "keyC", "&c", {26, 173, 20, 20}, "cqD@", false, false},
    {19, "keySys", "s&ys", {51, 173, 27, 20}, "yqD@", false, false},
    {22, "keyGroup", "&grp", {90, 173, 26, 20}, "gqD@", false, false},
    {20, "keyRefresh", "", {122, 173, 20, 20}, "D@", false, false},
    {23, "acceleratorUp", "&u", {72, 24, 25, 25}, "uqD@", false, true},
    {24, "acceleratorDown", "&d", {72, 64, 25, 25}, "dqD@", false, true},
    {25, "acceleratorLeft", "&L", {32, 40, 25, 25}, "lqD@", false, true},
    {26, "acceleratorRight", "&R", {120, 40, 25, 25}, "rqD@", false, true},
};

// What goes out on the line for a command: everything before the terminator.
QString onTheLine(const char* command) {
    // "1qD@" gives "1qD", and the refresh key's "D@" gives "D".
    return QString::fromLatin1(command).section(QLatin1Char('@'), 0, 0);
}

}  // namespace

// Both tests are driven by kKeys and build a new Bench for each row, so no command or pending
// timer carries over from one key to the next. Time moves only when b.clock is advanced, which
// makes the paced sending repeatable.
class TestKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeySendsItsCommand_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kKeys)); ++i) {
            // Only the index travels as test data; the test looks the row up again in kKeys.
            QTest::addRow("%d %s", kKeys[i].number, kKeys[i].name) << i;
        }
    }
    void everyKeySendsItsCommand() {
        QFETCH(int, row);
        const KeyRow& key = kKeys[row];
        Bench b;
        KeypadPanel& panel = b.started();
        QToolButton* button = panel.key(key.number);
        QVERIFY(button);
        QCOMPARE(button->objectName(), QLatin1String(key.name));
        QCOMPARE(button->text(), QLatin1String(key.caption));
        QCOMPARE(button->geometry(), key.place);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->isEnabled());
        // Checked both ways: a key without a picture must have no icon, which also covers the
        // blank refresh key.
        QCOMPARE(!button->icon().isNull(), key.picture);
        if (key.picture) {
            // Two images: the normal one and the one for the disabled state.
            const QImage normal = button->icon().pixmap(16, 16, QIcon::Normal).toImage();
            const QImage disabled = button->icon().pixmap(16, 16, QIcon::Disabled).toImage();
            QCOMPARE(normal.size(), QSize(16, 16));
            QVERIFY(normal != disabled);
        }

        // What the mouse meets at the key's middle: the key itself, or the display panel.
        QWidget* atMiddle = panel.childAt(key.place.center());
        // A mouse click at this place would land on the display, so the covered button is clicked
        // through its own method instead.
        if (key.underPanel) {
            QVERIFY(atMiddle != button);
            QFrame* display = b.ui().display;
            QVERIFY(atMiddle == display || display->isAncestorOf(atMiddle));
            button->click();
        } else {
            QCOMPARE(atMiddle, button);
            b.click(key.number);
        }
        // The buffer keeps the terminator, unlike the text compared after the clock has moved.
        QCOMPARE(panel.commandBuffer(), QByteArray(key.command));
        // Ample for the longest command: three characters leave at 0, 100 and 200 ms, and the tick
        // at 300 ms meets the "@".
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), onTheLine(key.command));
        // The receive queue is discarded before the first character is written, so an old reply
        // cannot be taken for this command's.
        QCOMPARE(b.calls().first(), QStringLiteral("flushComm 1 1"));
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), onTheLine(key.command));  // once, and never the "@"
    }

    void acceleratorsClickTheirKeys_data() {
        QTest::addColumn<char>("typed");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("toFocusedChoice");
        QTest::addColumn<QString>("sent");

        for (const KeyRow& key : kKeys) {
            const QString caption = QLatin1String(key.caption);
            const int amp = caption.indexOf(QLatin1Char('&'));
            // Picture keys and the blank key have no "&" and add no rows.
            if (amp < 0) {
                continue;
            }
            // The character after the "&" need not be the first of the caption: "s&ys" gives "y".
            const char c = caption.at(amp + 1).toLatin1();
            const char lower = char(QChar(c).toLower().toLatin1());
            const char upper = char(QChar(c).toUpper().toLatin1());
            const QString sent = onTheLine(key.command);
            // "*" and "#" are shifted characters on most keyboards.
            const Qt::KeyboardModifiers plain =
                (c == '*' || c == '#') ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::addRow("%c", lower) << lower << plain << false << sent;
            QTest::addRow("Alt+%c", lower) << lower << (plain | Qt::AltModifier) << false << sent;
            // Digits, "*" and "#" have no case and get two rows each; a letter such as "e" gets
            // four.
            if (lower != upper) {
                QTest::addRow("%c shifted", upper)
                    << upper << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << sent;
                QTest::addRow("Alt+%c shifted", upper)
                    << upper << (Qt::ShiftModifier | Qt::AltModifier) << false << sent;
            }
        }
        QTest::newRow("5 while a choice has the focus")
            << '5' << Qt::KeyboardModifiers() << true << "5qD";
        QTest::newRow("no key has x") << 'x' << Qt::KeyboardModifiers() << false << "";
        QTest::newRow("# typed with AltGr")
            << '#' << Qt::KeyboardModifiers(Qt::GroupSwitchModifier) << false << "#qD";
        QTest::newRow("Ctrl+5 is no accelerator")
            << '5' << Qt::KeyboardModifiers(Qt::ControlModifier) << false << "";
        // "q" occurs in nearly every command but is marked in no caption, so typing it must send
        // nothing.
        QTest::newRow("q is no accelerator") << 'q' << Qt::KeyboardModifiers() << false << "";
    }
    void acceleratorsClickTheirKeys() {
        QFETCH(char, typed);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, toFocusedChoice);
        QFETCH(QString, sent);
        Bench b;
        KeypadPanel& panel = b.started();
        // Active, as under the user's hands, so that window shortcuts would take part too.
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        // The cast gives both branches of the conditional one common type.
        QWidget* target = toFocusedChoice ? static_cast<QWidget*>(b.ui().powerOff) : &panel;
        // A press handled twice, as shortcut and as key event, would show at once as "55" instead
        // of "5". Where nothing is expected, left(1) of the empty text is empty too.
        QTest::keyClick(target, typed, modifiers);
        // At once: the key's first character is on its way.
        QCOMPARE(b.sentText(), sent.left(1));
        b.clock.advance(1000);
        QCOMPARE(b.sentText(), sent);
        // Typing must not switch a line control, not even when a power choice has the focus.
        QVERIFY(b.escapes().isEmpty());
    }
};

QTEST_MAIN(TestKeys)
#include "test_keys.moc"
