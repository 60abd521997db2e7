#pragma once

#include <QDialog>
#include <QString>

#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace programmer {

// The port selection dialog. The main window hands the port in with setSelectedPort()
// before showing it and takes it back with selectedPort() after it has closed; OK replaces
// it by the caption of the checked port button, Cancel leaves it as handed in. The buttons
// keep their check state from one showing to the next. Each port button's tool tip names the
// device behind it, as it stands at each showing. Its controls carry object names
// (portGroup, com1 to com4, okButton, cancelButton).
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);

    const QString& selectedPort() const { return m_selectedPort; }
    void setSelectedPort(const QString& port) { m_selectedPort = port; }
    // What the port names open and the machine's devices, for the buttons' tool tips; without
    // them the buttons have none.
    void setPortDevices(const serial::PortDevices* ports, const serial::SerialDeviceList* list) {
        m_ports = ports;
        m_list = list;
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Checks the port button whose caption is the port handed in, letter case included; a
    // name that matches none leaves the buttons as they are. Runs once at each showing.
    void checkHandedInPort();
    // OK: the checked button's caption becomes the selected port; none checked keeps it.
    void takeCheckedPort();
    void showDevicesAsToolTips();

    QString m_selectedPort;
    const serial::PortDevices* m_ports = nullptr;
    const serial::SerialDeviceList* m_list = nullptr;
    QGroupBox* m_portGroup;
    QRadioButton* m_com1;
    QRadioButton* m_com2;
    QRadioButton* m_com3;
    QRadioButton* m_com4;
    QPushButton* m_okButton;      // "&OK", the default button
    QPushButton* m_cancelButton;  // "&Cancel", also Esc
};

}  // namespace programmer
