#include "SerialDevicesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/HandlerGuard.h"
#include "platform/IniFile.h"
#include "programmer/OkCancelButtons.h"
#include "programmer/PortListing.h"
#include "programmer/Resources.h"

namespace programmer {

namespace {

// What the settings file gives back of a value: a longer path would be read cut short and
// open another device than the one chosen.
constexpr int kLongestDevicePath = 255;

// The table's columns from left to right; kColumns comes last and so is their count. The header
// labels in buildControls() must keep the same order.
enum Column { kPath, kDescription, kManufacturer, kSerialNumber, kVendor, kProduct, kColumns };

// Four hex digits padded with zeros, so 0x403 reads 0403; an absent id leaves its cell empty.
QString hexId(const std::optional<quint16>& id) {
    return id ? QStringLiteral("%1").arg(*id, 4, 16, QLatin1Char('0')) : QString();
}

}  // namespace

SerialDevicesDialog::SerialDevicesDialog(platform::Dialogs& dialogs,
                                         const serial::PortDevices& ports,
                                         const serial::SerialDeviceList& list, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_ports(ports), m_list(list) {
    setObjectName(QStringLiteral("serialDevicesDialog"));
    setWindowTitle(QStringLiteral("Serial Devices"));
    setModal(true);
    buildControls();
    resize(780, 430);
}

void SerialDevicesDialog::buildControls() {
    auto* found = new QGroupBox(QStringLiteral("Serial devices on this machine"), this);
    found->setObjectName(QStringLiteral("devicesGroup"));
    m_deviceTable = new QTreeWidget(found);
    m_deviceTable->setObjectName(QStringLiteral("deviceTable"));
    m_deviceTable->setAccessibleName(QStringLiteral("Serial devices"));
    m_deviceTable->setRootIsDecorated(false);
    m_deviceTable->setColumnCount(kColumns);
    m_deviceTable->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Description"),
                                    QStringLiteral("Manufacturer"), QStringLiteral("Serial number"),
                                    QStringLiteral("USB vendor"), QStringLiteral("USB product")});
    m_deviceTable->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A row chosen in the list is what the user may want for a port; choosing is done in the
    // port's own box, so the list never changes a port by a stray click.
    m_deviceTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_refreshButton = new QPushButton(QStringLiteral("&Refresh"), found);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setAutoDefault(false);
    connect(m_refreshButton, &QPushButton::clicked, this,
            [this] { platform::guarded(&m_dialogs, [this] { refresh(); }); });
    auto* foundLayout = new QVBoxLayout(found);
    foundLayout->addWidget(m_deviceTable);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addStretch();
    refreshRow->addWidget(m_refreshButton);
    foundLayout->addLayout(refreshRow);

    auto* portGroup = new QGroupBox(QStringLiteral("What each port name opens"), this);
    portGroup->setObjectName(QStringLiteral("portGroup"));
    auto* grid = new QGridLayout(portGroup);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < 4; ++i) {
        const QString name = serial::PortDevices::portNames()[i];
        const QString id = name.toLower();
        auto* caption = new QLabel(name, portGroup);
        caption->setObjectName(id + QStringLiteral("Caption"));
        PortLine& line = m_lines[i];
        line.choice = new QComboBox(portGroup);
        line.choice->setObjectName(id + QStringLiteral("Device"));
        line.choice->setEditable(true);
        // Named for its port, not for the device it happens to show.
        line.choice->setAccessibleName(name + QStringLiteral(" device"));
        line.choice->lineEdit()->setAccessibleName(name + QStringLiteral(" device path"));
        // A typed path is the choice itself; it must not pile up in the list of devices.
        line.choice->setInsertPolicy(QComboBox::NoInsert);
        line.choice->setMinimumContentsLength(28);
        line.choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        caption->setBuddy(line.choice);
        line.source = new QLabel(portGroup);
        line.source->setObjectName(id + QStringLiteral("Source"));
        connect(line.choice, &QComboBox::currentTextChanged, this,
                [this, i] { showSource(m_lines[i]); });
        grid->addWidget(caption, i, 0);
        grid->addWidget(line.choice, i, 1);
        grid->addWidget(line.source, i, 2);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(found, 1);
    layout->addWidget(portGroup);
    layout->addLayout(okCancelButtons(*this, m_dialogs, [this] { keepChoices(); }));
}

void SerialDevicesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing: coming back from another application keeps what the user chose.
    if (!event->spontaneous()) {
        centreOnScreen(*this);
        // The order matters: refresh() puts the opened devices in the table and keeps whatever
        // text the boxes hold, so both must already belong to this showing.
        loadPorts();
        refresh();
        m_lines[0].choice->setFocus();
    }
}

void SerialDevicesDialog::loadPorts() {
    for (int i = 0; i < 4; ++i) {
        PortLine& line = m_lines[i];
        // The result is dereferenced at once, so find() must know each name that portNames()
        // gives.
        line.opened = *m_ports.find(serial::PortDevices::portNames()[i]);
        // Writes of an earlier showing no longer count, as the device just read is the new base of
        // comparison.
        line.stored.clear();
        // Setting the text can run showSource() against the m_found of an earlier showing; the
        // refresh() that follows in showEvent() puts that right.
        line.choice->setCurrentText(line.opened.device);
    }
}

void SerialDevicesDialog::refresh() {
    m_found = m_list.devices();
    fillTable();
    for (PortLine& line : m_lines) {
        // Clearing the box also empties its edit field, so the text is saved here and put back
        // after the refill, whether or not it is among the devices found.
        const QString text = line.choice->currentText();
        // Refilling would otherwise run showSource() on passing texts; with the signals held back,
        // it is called directly once the text is restored.
        const QSignalBlocker quiet(line.choice);
        line.choice->clear();
        for (const serial::SerialDeviceInfo& d : m_found) {
            line.choice->addItem(d.path);
            // addItem() appends, so count() - 1 is the entry just added. The description goes into
            // the tooltip because the entry's text is itself the path to be chosen.
            line.choice->setItemData(line.choice->count() - 1, d.description, Qt::ToolTipRole);
        }
        line.choice->setCurrentText(text);
        showSource(line);
    }
}

void SerialDevicesDialog::fillTable() {
    m_deviceTable->clear();
    // A device that a port name opens is in the list whether the system lists it or not (a
    // pseudo-terminal, a link of the user's own), and one that has gone stays in sight, so
    // the user sees what to plug in or to choose anew.
    std::vector<serial::PortDevice> opened;
    // The rows come from what the names opened at showing, not from the boxes, so a path typed but
    // not yet kept adds no row.
    for (const PortLine& line : m_lines) {
        opened.push_back(line.opened);
    }
    for (const ShownDevice& shown : devicesToShow(opened, m_found)) {
        const serial::SerialDeviceInfo& d = shown.info;
        auto* row = new QTreeWidgetItem(m_deviceTable);
        row->setText(kPath, d.path);
        row->setText(kDescription, d.description);
        row->setText(kManufacturer, d.manufacturer);
        row->setText(kSerialNumber, d.serialNumber);
        row->setText(kVendor, hexId(d.vendorId));
        row->setText(kProduct, hexId(d.productId));
        if (shown.missing) {
            for (int c = 0; c < kColumns; ++c) {
                row->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
            }
        }
    }
}

QString SerialDevicesDialog::chosenDevice(const PortLine& line) const {
    // The settings file keeps a value without its outer blanks.
    return line.choice->currentText().trimmed();
}

void SerialDevicesDialog::showSource(PortLine& line) {
    const QString chosen = chosenDevice(line);
    QString text;
    // With /dev/ttyUSB0 opened, choosing /dev/ttyS0 shows "chosen here, kept at OK"; going back to
    // /dev/ttyUSB0 brings the description of the opened device back.
    if (chosen == line.opened.device) {
        text = serial::PortDevices::describe(line.opened);
    } else {
        text = QStringLiteral("chosen here, kept at OK");
        if (line.opened.source == serial::DeviceSource::Environment) {
            // The variable goes before the settings file for as long as it is set.
            text += QStringLiteral("; %1 goes first")
                        .arg(serial::PortDevices::environmentVariable(line.opened.portName));
        }
    }
    // An empty box names no device, so it is not marked as missing.
    if (!chosen.isEmpty() && !serial::devicePresent(chosen, m_found)) {
        text += QStringLiteral("; missing");
    }
    line.source->setText(text);
}

void SerialDevicesDialog::keepChoices() {
    for (const PortLine& line : m_lines) {
        const QString chosen = chosenDevice(line);
        if (chosen == line.opened.device) {
            continue;
        }
        if (chosen.isEmpty()) {
            m_dialogs.errorBox(QStringLiteral("Choose a device for %1, or type its path.")
                                   .arg(line.opened.portName));
            line.choice->setFocus();
            return;
        }
        if (chosen.size() > kLongestDevicePath) {
            m_dialogs.errorBox(
                QStringLiteral("The device for %1 is %2 characters long; the settings file keeps "
                               "at most %3.")
                    .arg(line.opened.portName)
                    .arg(chosen.size())
                    .arg(kLongestDevicePath));
            line.choice->setFocus();
            return;
        }
        if (const QString why = platform::IniFile::unheld(chosen); !why.isEmpty()) {
            m_dialogs.errorBox(
                QStringLiteral("The device for %1 %2; the settings file cannot keep it.")
                    .arg(line.opened.portName, why));
            line.choice->setFocus();
            return;
        }
    }
    for (PortLine& line : m_lines) {
        const QString chosen = chosenDevice(line);
        if (chosen != line.opened.device && chosen != line.stored) {
            m_ports.storeDevice(line.opened.portName, chosen);
            line.stored = chosen;
        }
    }
    accept();
}

}  // namespace programmer
