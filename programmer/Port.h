#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace programmer {

// The port selection dialog. The main window writes the port into SelectedPort before
// showing it and reads it back after it has closed; OK replaces it by the caption of the
// checked port button, Cancel leaves it as handed in. The buttons keep their check state from
// one showing to the next.
class TPortForm : public QDialog {
    Q_OBJECT
public:
    explicit TPortForm(QWidget* parent = nullptr);

    QString SelectedPort;

    // Checks the port button whose caption is SelectedPort, letter case included; a name
    // that matches none leaves the buttons as they are. Runs once at each showing.
    void FormActivate();
    // OK: the checked button's caption becomes SelectedPort; none checked keeps it.
    void BitBtn1Click();

    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QPushButton* BitBtn1;  // "&OK", the default button
    QPushButton* BitBtn2;  // "&Cancel", also Esc

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace programmer
