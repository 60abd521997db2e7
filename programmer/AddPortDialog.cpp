/*
 * Offers the known ports and devices as a checklist, with a field for one more path, and turns the
 * answer into a list of port names. The constructor builds the controls empty, so prepare() has to
 * run before each showing to fill them and drop the last answer. takeChoices() then gathers the
 * checked rows and the typed path, and either stores them and accepts, or goes through
 * refuseTyped() and leaves the dialog open.
 */
#include "AddPortDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "loader/RunEnd.h"
#include "platform/IniFile.h"
#include "programmer/CommandLine.h"
#include "programmer/OkCancelButtons.h"
#include "programmer/PortListing.h"

namespace programmer {

// The three references are kept, not copied, so what they refer to must outlive the dialog.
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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_portList, 1);
    layout->addWidget(pathCaption);
    layout->addWidget(m_pathEdit);
    layout->addLayout(okCancelButtons(*this, m_dialogs, [this] { takeChoices(); }));
    resize(640, 380);
}

void AddPortDialog::prepare(const QStringList& onBench) {
    // Cleared here, so that after a Cancel ports() is empty and does not repeat an earlier
    // showing's choices.
    m_chosen.clear();
    m_pathEdit->clear();
    m_portList->clear();
    const auto add = [&](const QString& port, const QString& about) {
        auto* item = new QListWidgetItem(m_portList);
        const bool there = std::any_of(onBench.begin(), onBench.end(),
                                       [&](const QString& b) { return sameGivenPort(b, port); });
        item->setText(about.isEmpty() ? port : QStringLiteral("%1: %2").arg(port, about));
        // The bare port is kept beside the text, which may gain a description and the bench note;
        // takeChoices() reads the port from here.
        item->setData(Qt::UserRole, port);
        item->setFlags(there ? Qt::NoItemFlags
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once a check state is set. A row on the bench has no flags, so
        // the user cannot check it and takeChoices() passes it over.
        item->setCheckState(Qt::Unchecked);
        if (there) {
            item->setText(item->text() + QStringLiteral(", on the bench"));
        }
    };
    // Read once, so that the port rows and the device rows worked out from them rest on the same
    // state.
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
    // Gathered apart from m_chosen, which is set only when nothing was refused. With nothing
    // checked or typed, the dialog is accepted with an empty list.
    QStringList chosen;
    for (int i = 0; i < m_portList->count(); ++i) {
        const QListWidgetItem* item = m_portList->item(i);
        if (item->checkState() == Qt::Checked) {
            chosen << item->data(Qt::UserRole).toString();
        }
    }
    // The settings file keeps a value without its outer blanks.
    const QString typed = m_pathEdit->text().trimmed();
    if (!typed.isEmpty()) {
        // The names --port takes, and no other, as it takes them ("com1" is COM1 on Windows).
        const QString port = givenPort(typed);
        if (port.isEmpty()) {
            refuseTyped(QStringLiteral("%1 is neither COM1 to COM4 nor the path of a device.")
                            .arg(loader::printableName(typed)));
            return;
        }
        // A row's port that the settings file cannot keep as it is would be lost, or read
        // back as another, at the next start.
        if (const QString why = platform::IniFile::unheld(port); !why.isEmpty()) {
            refuseTyped(
                QStringLiteral("The device path %1; the settings file cannot keep it.").arg(why));
            return;
        }
        // Measured on the name givenPort() returned, which is the one handed over, not on the text
        // as typed. A name of exactly the greatest length passes.
        if (port.size() > platform::IniFile::kMaxValueLength) {
            refuseTyped(QStringLiteral("The device path is %1 characters long; the settings file "
                                       "keeps at most %2.")
                            .arg(port.size())
                            .arg(platform::IniFile::kMaxValueLength));
            return;
        }
        // The same comparison as in prepare(), so another spelling of a checked port adds no
        // second entry.
        if (std::none_of(chosen.begin(), chosen.end(),
                         [&](const QString& c) { return sameGivenPort(c, port); })) {
            chosen << port;
        }
    }
    m_chosen = chosen;
    accept();
}

// The focus moves once the message has been given, and the typed text stays to be corrected. The
// caller must return without accept() to keep the dialog open.
void AddPortDialog::refuseTyped(const QString& why) {
    m_dialogs.errorBox(why);
    m_pathEdit->setFocus();
}

}  // namespace programmer
