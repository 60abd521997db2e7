#include "PortDialog.h"

#include <QFont>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

#include "programmer/Fonts.h"
#include "programmer/PictureButton.h"
#include "programmer/Resources.h"

namespace programmer {

PortDialog::PortDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("portDialog"));
    // Single fixed border without border icons: no system menu, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Select Port"));
    setFixedSize(213, 183);
    setFont(systemFont(15, true));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);

    m_portGroup = new QGroupBox(QStringLiteral("Com Port"), this);
    m_portGroup->setObjectName(QStringLiteral("portGroup"));
    m_portGroup->setGeometry(45, 13, 122, 109);

    auto makeButton = [this](const char* name, const char* caption, int top, int height) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), m_portGroup);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(19, top, 91, height);
        return b;
    };
    m_com1 = makeButton("com1", "COM1", 26, 13);
    m_com2 = makeButton("com2", "COM2", 45, 13);
    m_com3 = makeButton("com3", "COM3", 64, 14);
    m_com4 = makeButton("com4", "COM4", 83, 14);

    // Picture buttons, as the About box's OK: laid out side by side in the usual way, the
    // picture and "Cancel" need more than the button's width.
    m_okButton = new PictureButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                   QStringLiteral("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(27, 142, 71, 27);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        takeCheckedPort();
        accept();
    });

    m_cancelButton = new PictureButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                       QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(114, 142, 71, 27);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_portGroup, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
}

void PortDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing, before the user can touch a button. A window that comes back into
    // view or into focus (another application in between, a restored minimise) is the same
    // showing and keeps what the user checked.
    if (!event->spontaneous()) {
        centreOnScreen(*this);
        checkHandedInPort();
        showDevicesAsToolTips();
    }
}

void PortDialog::showDevicesAsToolTips() {
    if (!m_ports) {
        return;
    }
    const std::vector<serial::SerialDeviceInfo> found =
        m_list ? m_list->devices() : std::vector<serial::SerialDeviceInfo>();
    for (QRadioButton* b : {m_com1, m_com2, m_com3, m_com4}) {
        const std::optional<serial::PortDevice> opened = m_ports->find(b->text());
        if (!opened) {
            continue;
        }
        QString why = serial::PortDevices::describe(*opened);
        if (!serial::devicePresent(opened->device, found)) {
            why += QStringLiteral("; missing");
        }
        b->setToolTip(QStringLiteral("%1 (%2)").arg(opened->device, why));
    }
}

void PortDialog::checkHandedInPort() {
    for (QRadioButton* b : {m_com1, m_com2, m_com3, m_com4}) {
        if (b->text() == m_selectedPort) {
            b->setChecked(true);
        }
    }
}

void PortDialog::takeCheckedPort() {
    for (QRadioButton* b : {m_com1, m_com2, m_com3, m_com4}) {
        if (b->isChecked()) {
            m_selectedPort = b->text();
        }
    }
}

}  // namespace programmer
