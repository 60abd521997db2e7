#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "programmer/Port.h"

using programmer::TPortForm;

namespace {

// Which port button is checked, by caption; empty for none.
QString Checked(const TPortForm& d) {
    for (QRadioButton* b : {d.RadioButton1, d.RadioButton2, d.RadioButton3, d.RadioButton4}) {
        if (b->isChecked()) {
            return b->text();
        }
    }
    return {};
}

// One showing, as the main window's Port command makes it: SelectedPort written, the dialog
// shown, the user's doing, and SelectedPort read after it has closed.
QString Showing(TPortForm& d, const QString& handedIn, const std::function<void()>& user,
                QString* checkedOnShow = nullptr) {
    d.SelectedPort = handedIn;
    d.show();
    if (checkedOnShow) {
        *checkedOnShow = Checked(d);
    }
    user();
    return d.SelectedPort;
}

}  // namespace

class TestPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout() {
        TPortForm d;
        QCOMPARE(d.windowTitle(), QString("Select Port"));
        QCOMPARE(d.size(), QSize(213, 183));
        QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(d.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(d.GroupBox1->title(), QString("Com Port"));
        QCOMPARE(d.GroupBox1->geometry(), QRect(45, 13, 122, 109));
        QCOMPARE(d.RadioButton1->geometry(), QRect(19, 26, 91, 13));
        QCOMPARE(d.RadioButton4->geometry(), QRect(19, 83, 91, 14));
        QCOMPARE(d.BitBtn1->text(), QString("&OK"));
        QCOMPARE(d.BitBtn1->geometry(), QRect(27, 142, 71, 27));
        QVERIFY(d.BitBtn1->isDefault());
        QCOMPARE(d.BitBtn2->text(), QString("&Cancel"));
        QCOMPARE(d.BitBtn2->geometry(), QRect(114, 142, 71, 27));
        QVERIFY(!d.BitBtn1->icon().isNull() && !d.BitBtn2->icon().isNull());
        QCOMPARE(d.font().pixelSize(), 15);
        QVERIFY(d.font().bold());
        QCOMPARE(Checked(d), QString());
    }

    void okWithoutChangeHandsBackTheSamePort() {
        TPortForm d;
        QString onShow;
        QCOMPARE(Showing(
                     d, "COM2", [&] { d.BitBtn1->click(); }, &onShow),
                 QString("COM2"));
        QCOMPARE(onShow, QString("COM2"));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // Cancel hands back the name handed in, and the next showing checks that name again.
    void cancelKeepsThePortHandedIn() {
        TPortForm d;
        QCOMPARE(Showing(d, "COM2",
                         [&] {
                             d.RadioButton3->click();
                             d.BitBtn2->click();
                         }),
                 QString("COM2"));
        QCOMPARE(Checked(d), QString("COM3"));  // left as the user left it
        QString onShow;
        Showing(
            d, "COM2", [&] { d.BitBtn2->click(); }, &onShow);
        QCOMPARE(onShow, QString("COM2"));
    }

    // Coming back to the dialog from another application is not a new showing.
    void returnFromAnotherApplicationKeepsTheChoice() {
        TPortForm d;
        QCOMPARE(Showing(d, "COM2",
                         [&] {
                             d.RadioButton3->click();
                             QEvent away(QEvent::WindowDeactivate);
                             QCoreApplication::sendEvent(&d, &away);
                             QEvent back(QEvent::WindowActivate);
                             QCoreApplication::sendEvent(&d, &back);
                             d.BitBtn1->click();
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
        TPortForm d;
        QString onShow = "?";
        QCOMPARE(Showing(
                     d, name, [&] { d.BitBtn1->click(); }, &onShow),
                 name);
        QCOMPARE(onShow, QString());
        QCOMPARE(Showing(d, name,
                         [&] {
                             d.RadioButton4->click();
                             d.BitBtn1->click();
                         }),
                 QString("COM4"));
        // Later showings with an unknown name keep the button checked when it last closed.
        Showing(
            d, name, [&] { d.BitBtn2->click(); }, &onShow);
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
        TPortForm d;
        const QString got = Showing(d, "COM4", [&] {
            d.RadioButton1->click();
            QWidget* target = focusOnOk ? static_cast<QWidget*>(d.BitBtn1) : d.RadioButton1;
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        });
        QVERIFY(!d.isVisible());
        QCOMPARE(got, after);
    }
};

QTEST_MAIN(TestPort)
#include "test_port.moc"
