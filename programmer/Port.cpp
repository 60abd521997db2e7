/*
 * Builds a fixed-size dialog and carries a port name between SelectedPort and four radio buttons.
 * Each showing by the program centres the window and runs FormActivate, which turns the name into
 * a checked button; OK runs BitBtn1Click, which turns the checked button back into a name. The
 * captions are the port names themselves, so changing a caption changes the value handed back.
 */
#include "Port.h"

#include <QFont>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

#include "programmer/Fonts.h"
#include "programmer/Resources.h"

namespace programmer {

TPortForm::TPortForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortForm"));
    // Single fixed border without border icons: no system menu, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Select Port"));
    setFixedSize(213, 183);
    setFont(SystemFont(15, true));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);

    GroupBox1 = new QGroupBox(QStringLiteral("Com Port"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(45, 13, 122, 109);

    // The shared parent GroupBox1 makes the buttons exclude one another, and their coordinates
    // count from its corner. It has to exist before the first call.
    auto makeButton = [this](const char* name, const char* caption, int top, int height) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(19, top, 91, height);
        return b;
    };
    RadioButton1 = makeButton("RadioButton1", "COM1", 26, 13);
    RadioButton2 = makeButton("RadioButton2", "COM2", 45, 13);
    RadioButton3 = makeButton("RadioButton3", "COM3", 64, 14);
    RadioButton4 = makeButton("RadioButton4", "COM4", 83, 14);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("&OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(27, 142, 71, 27);
    BitBtn1->setDefault(true);
    // The port is stored before accept() ends the dialog, so the caller finds the new value once
    // the dialog has closed.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(114, 142, 71, 27);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(GroupBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void TPortForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system; skipping it leaves the window where the
    // user moved it.
    if (!event->spontaneous()) {
        CentreOnScreen(*this);
    }
    // Once per showing, before the user can touch a button. A window that comes back into
    // view or into focus (another application in between, a restored minimise) is the same
    // showing and keeps what the user checked.
    if (!event->spontaneous()) {
        FormActivate();
    }
}

void TPortForm::FormActivate() {
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        // With "COM3" handed in, RadioButton3 is checked and the others are released; "com3"
        // matches nothing, so an earlier check stands.
        if (b->text() == SelectedPort) {
            b->setChecked(true);
        }
    }
}

void TPortForm::BitBtn1Click() {
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        // At most one button is checked, so the order of the loop does not matter.
        if (b->isChecked()) {
            SelectedPort = b->text();
        }
    }
}

}  // namespace programmer
