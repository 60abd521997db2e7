#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "MainRig.h"
#include "programmer/PortDialog.h"

using programmer::PortDialog;
using shelltest::click;
using shelltest::find;

namespace {

QRadioButton* portButton(const PortDialog& d, const char* name) {
    return find<QRadioButton>(d, name);
}
QPushButton* okButton(const PortDialog& d) {
    return find<QPushButton>(d, "okButton");
}
QPushButton* cancelButton(const PortDialog& d) {
    return find<QPushButton>(d, "cancelButton");
}

// Which port button is checked, by caption; empty for none.
QString checked(const PortDialog& d) {
    for (const char* name : {"com1", "com2", "com3", "com4"}) {
        if (QRadioButton* b = portButton(d, name); b->isChecked()) {
            return b->text();
        }
    }
    return {};
}

// One showing, as the main window's Port command makes it: the port handed in, the dialog
// shown, the user's doing, and the selected port read after it has closed.
QString showing(PortDialog& d, const QString& handedIn, const std::function<void()>& user,
                QString* checkedOnShow = nullptr) {
    d.setSelectedPort(handedIn);
    d.show();
    if (checkedOnShow) {
        *checkedOnShow = checked(d);
    }
    user();
    return d.selectedPort();
}

}  // namespace

class TestPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout() {
        PortDialog d;
        QCOMPARE(d.windowTitle(), QString("Select Port"));
        QCOMPARE(d.size(), QSize(213, 183));
        QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(d.windowFlags() & Qt::WindowMinMaxButtonsHint));
        auto* group = find<QGroupBox>(d, "portGroup");
        QCOMPARE(group->title(), QString("Com Port"));
        QCOMPARE(group->geometry(), QRect(45, 13, 122, 109));
        QCOMPARE(portButton(d, "com1")->geometry(), QRect(19, 26, 91, 13));
        QCOMPARE(portButton(d, "com4")->geometry(), QRect(19, 83, 91, 14));
        QCOMPARE(okButton(d)->text(), QString("&OK"));
        QCOMPARE(okButton(d)->geometry(), QRect(27, 142, 71, 27));
        QVERIFY(okButton(d)->isDefault());
        QCOMPARE(cancelButton(d)->text(), QString("&Cancel"));
        QCOMPARE(cancelButton(d)->geometry(), QRect(114, 142, 71, 27));
        QVERIFY(!okButton(d)->icon().isNull() && !cancelButton(d)->icon().isNull());
        QCOMPARE(d.font().pixelSize(), 15);
        QVERIFY(d.font().bold());
        QCOMPARE(checked(d), QString());
    }

    // Caption and picture lie inside their button, nothing of them on its frame, in whatever
    // face the machine draws the dialog's font: they are the button's only dark pixels.
    void captionsStayInsideTheirButtons() {
        PortDialog d;
        d.show();
        for (QPushButton* button : {okButton(d), cancelButton(d)}) {
            const QImage face = button->grab().toImage();
            const int frame = qRound(2 * face.devicePixelRatio());
            int onFrame = 0;
            for (int y = 0; y < face.height(); ++y) {
                for (int x = 0; x < face.width(); ++x) {
                    const bool edge = x < frame || x >= face.width() - frame;
                    onFrame += edge && qGray(face.pixel(x, y)) < 48 ? 1 : 0;
                }
            }
            QVERIFY2(onFrame == 0, qPrintable(button->text()));
        }
    }

    void okWithoutChangeHandsBackTheSamePort() {
        PortDialog d;
        QString onShow;
        QCOMPARE(showing(
                     d, "COM2", [&] { click(okButton(d)); }, &onShow),
                 QString("COM2"));
        QCOMPARE(onShow, QString("COM2"));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // Cancel hands back the name handed in, and the next showing checks that name again.
    void cancelKeepsThePortHandedIn() {
        PortDialog d;
        QCOMPARE(showing(d, "COM2",
                         [&] {
                             click(portButton(d, "com3"));
                             click(cancelButton(d));
                         }),
                 QString("COM2"));
        QCOMPARE(checked(d), QString("COM3"));  // left as the user left it
        QString onShow;
        showing(
            d, "COM2", [&] { click(cancelButton(d)); }, &onShow);
        QCOMPARE(onShow, QString("COM2"));
    }

    // Coming back to the dialog from another application is not a new showing.
    void returnFromAnotherApplicationKeepsTheChoice() {
        PortDialog d;
        QCOMPARE(showing(d, "COM2",
                         [&] {
                             click(portButton(d, "com3"));
                             QEvent away(QEvent::WindowDeactivate);
                             QCoreApplication::sendEvent(&d, &away);
                             QEvent back(QEvent::WindowActivate);
                             QCoreApplication::sendEvent(&d, &back);
                             click(okButton(d));
                         }),
                 QString("COM3"));
    }

    // A name that matches no caption is not reported: no button is checked for it, and OK
    // with none checked hands it back.
    void unknownPortName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("COM7") << "COM7";
        QTest::newRow("lower case") << "com2";
        QTest::newRow("empty") << "";
    }
    void unknownPortName() {
        QFETCH(QString, name);
        PortDialog d;
        QString onShow = "?";
        QCOMPARE(showing(
                     d, name, [&] { click(okButton(d)); }, &onShow),
                 name);
        QCOMPARE(onShow, QString());
        QCOMPARE(showing(d, name,
                         [&] {
                             click(portButton(d, "com4"));
                             click(okButton(d));
                         }),
                 QString("COM4"));
        // Later showings with an unknown name keep the button checked when it last closed.
        showing(
            d, name, [&] { click(cancelButton(d)); }, &onShow);
        QCOMPARE(onShow, QString("COM4"));
    }

    // Enter is OK on a port button and on OK; Esc is Cancel.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusOnOk");
        QTest::addColumn<QString>("after");
        QTest::newRow("Enter on a port button") << int(Qt::Key_Return) << false << "COM1";
        QTest::newRow("keypad Enter on a port button") << int(Qt::Key_Enter) << false << "COM1";
        QTest::newRow("Enter on OK") << int(Qt::Key_Return) << true << "COM1";
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false << "COM4";
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(bool, focusOnOk);
        QFETCH(QString, after);
        PortDialog d;
        const QString got = showing(d, "COM4", [&] {
            click(portButton(d, "com1"));
            QWidget* target =
                focusOnOk ? static_cast<QWidget*>(okButton(d)) : portButton(d, "com1");
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        });
        QVERIFY(!d.isVisible());
        QCOMPARE(got, after);
    }
};

QTEST_MAIN(TestPort)
#include "test_port.moc"
