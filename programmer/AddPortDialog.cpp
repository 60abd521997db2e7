#include "AddPortDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/HandlerGuard.h"
#include "programmer/CommandLine.h"
#include "programmer/PortListing.h"

namespace programmer {

AddPortDialog::AddPortDialog(platform::Dialogs& dialogs, const serial::PortDevices& ports,
                             const serial::SerialDeviceList& list, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_ports(ports), m_list(list) {
    setObjectName(QStringLiteral("addPortDialog"));
    setWindowTitle(QStringLiteral("Add Port"));
    setModal(true);

    auto* caption = new QLabel(QStringLiteral("&Ports and serial devices:"), this);
    m_portList = new QListWidget(this);
    m_portList->setObjectName(QStringLiteral("portList"));
    m_portList->setAccessibleName(QStringLiteral("Ports and serial devices"));
    caption->setBuddy(m_portList);

    auto* pathCaption = new QLabel(QStringLiteral("Another &device path:"), this);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathEdit->setAccessibleName(QStringLiteral("Another device path"));
    pathCaption->setBuddy(m_pathEdit);

    m_okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                 QStringLiteral("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this,
            [this] { platform::guarded(&m_dialogs, [this] { takeChoices(); }); });
    m_cancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                     QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_portList, 1);
    layout->addWidget(pathCaption);
    layout->addWidget(m_pathEdit);
    layout->addLayout(buttons);
    resize(640, 380);
}

void AddPortDialog::prepare(const QStringList& onBench) {
    m_chosen.clear();
    m_pathEdit->clear();
    m_portList->clear();
    const auto add = [&](const QString& port, const QString& about) {
        auto* item = new QListWidgetItem(m_portList);
        const bool there = onBench.contains(port);
        item->setText(about.isEmpty() ? port : QStringLiteral("%1: %2").arg(port, about));
        item->setData(Qt::UserRole, port);
        item->setFlags(there ? Qt::NoItemFlags
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        if (there) {
            item->setText(item->text() + QStringLiteral(", on the bench"));
        }
    };
    std::vector<serial::PortDevice> opened = m_ports.all();
    for (const serial::PortDevice& d : opened) {
        add(d.portName, QStringLiteral("%1, %2").arg(d.device, serial::PortDevices::describe(d)));
    }
    // A device that is not listed says what is known of it ("missing (COM1 opens it)").
    for (const ShownDevice& shown : devicesToShow(opened, m_list.devices())) {
        add(shown.info.path, shown.info.description);
    }
    if (m_portList->count() > 0) {
        m_portList->setCurrentRow(0);
    }
    m_portList->setFocus();
}

void AddPortDialog::takeChoices() {
    QStringList chosen;
    for (int i = 0; i < m_portList->count(); ++i) {
        const QListWidgetItem* item = m_portList->item(i);
        if (item->checkState() == Qt::Checked) {
            chosen << item->data(Qt::UserRole).toString();
        }
    }
    const QString typed = m_pathEdit->text().trimmed();
    if (!typed.isEmpty()) {
        // The names --port takes, and no other.
        if (!serial::PortDevices::isPortName(typed) && !isDevicePath(typed)) {
            m_dialogs.errorBox(
                QStringLiteral("%1 is neither COM1 to COM4 nor the path of a device.").arg(typed));
            m_pathEdit->setFocus();
            return;
        }
        if (!chosen.contains(typed)) {
            chosen << typed;
        }
    }
    m_chosen = chosen;
    accept();
}

}  // namespace programmer
