#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/Dialogs.h"
#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

class QLineEdit;
class QListWidget;

namespace programmer {

// The bench window's Add Port: COM1 to COM4 with the device each opens, then the serial
// devices the Serial Devices dialog lists (the machine's, and each one a port name opens),
// each with a check box, so that several are added at once; and a path typed for a device no
// list knows, taken as --port takes it (on Windows "com1" is COM1 and "\\.\com7" is COM7's
// device). A name the settings file cannot keep as it is (a line break pasted with it) is
// refused; a port checked in the list and typed too is added once. A port already on the
// bench, in whatever letters or form, is shown, not offered again. OK hands the ports over
// (ports()); Cancel and Escape add none.
//
// Its controls carry object names: portList, pathEdit, okButton, cancelButton.
class AddPortDialog : public QDialog {
    Q_OBJECT
public:
    AddPortDialog(platform::Dialogs& dialogs, const serial::PortDevices& ports,
                  const serial::SerialDeviceList& list, QWidget* parent = nullptr);

    // Fills the list afresh, with the ports on the bench now shown as such.
    void prepare(const QStringList& onBench);
    // The ports chosen at OK, in the list's order, the typed path last.
    const QStringList& ports() const { return m_chosen; }

private:
    void takeChoices();
    // The typed path is not taken, for the reason given; the dialog stays open at it.
    void refuseTyped(const QString& why);

    platform::Dialogs& m_dialogs;
    const serial::PortDevices& m_ports;
    const serial::SerialDeviceList& m_list;
    QStringList m_chosen;
    QListWidget* m_portList = nullptr;
    QLineEdit* m_pathEdit = nullptr;
};

}  // namespace programmer
