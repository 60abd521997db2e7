#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "platform/Dialogs.h"
#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace programmer {

// Options, Serial Devices: the serial devices of the machine (path, description,
// manufacturer, serial number, USB vendor and product), listed afresh at each showing and by
// Refresh, and for each of COM1 to COM4 the device the name opens now and why. The user
// chooses another device from the list or types a path; OK keeps each changed choice in
// [Devices] of the settings file at once, Cancel (and Esc) keeps nothing. Every device that a
// port name opens is in the list, with what is known of it, also one the system does not
// list; one that is not there is shown as missing, in the list and beside the name.
//
// Its controls carry object names: deviceTable, refreshButton, com1Device to com4Device (the
// choices), com1Source to com4Source (why and whether it is there), okButton, cancelButton.
class SerialDevicesDialog : public QDialog {
    Q_OBJECT
public:
    SerialDevicesDialog(platform::Dialogs& dialogs, const serial::PortDevices& ports,
                        const serial::SerialDeviceList& list, QWidget* parent = nullptr);

    // Lists the machine's devices anew and fills the choices with them; what the user has
    // chosen or typed stays.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A port name's line: its choice and the text saying why and whether it is there.
    struct PortLine {
        QComboBox* choice = nullptr;
        QLabel* source = nullptr;
        serial::PortDevice opened;  // what the name opened when the dialog was shown
        // Written already in this showing: an OK again after a later write was refused does
        // not write it twice.
        QString stored;
    };

    void buildControls();
    // What each name opens now: once per showing, before the user can change anything.
    void loadPorts();
    void fillTable();
    void showSource(PortLine& line);
    QString chosenDevice(const PortLine& line) const;
    // OK: every changed choice is checked, then each is written; a refused write is reported
    // and the dialog stays open with the user's choices.
    void keepChoices();

    platform::Dialogs& m_dialogs;
    const serial::PortDevices& m_ports;
    const serial::SerialDeviceList& m_list;
    std::vector<serial::SerialDeviceInfo> m_found;

    QTreeWidget* m_deviceTable = nullptr;
    QPushButton* m_refreshButton = nullptr;
    std::array<PortLine, 4> m_lines;
};

}  // namespace programmer
