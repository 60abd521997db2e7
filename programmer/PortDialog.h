#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace programmer {

// The port selection dialog. The main window hands the port in with setSelectedPort()
// before showing it and takes it back with selectedPort() after it has closed; OK replaces
// it by the caption of the checked port button, Cancel leaves it as handed in. The buttons
// keep their check state from one showing to the next. Its controls carry object names
// (portGroup, com1 to com4, okButton, cancelButton).
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);

    const QString& selectedPort() const { return m_selectedPort; }
    void setSelectedPort(const QString& port) { m_selectedPort = port; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Checks the port button whose caption is the port handed in, letter case included; a
    // name that matches none leaves the buttons as they are. Runs once at each showing.
    void checkHandedInPort();
    // OK: the checked button's caption becomes the selected port; none checked keeps it.
    void takeCheckedPort();

    QString m_selectedPort;
    QGroupBox* m_portGroup;
    QRadioButton* m_com1;
    QRadioButton* m_com2;
    QRadioButton* m_com3;
    QRadioButton* m_com4;
    QPushButton* m_okButton;      // "&OK", the default button
    QPushButton* m_cancelButton;  // "&Cancel", also Esc
};

}  // namespace programmer
