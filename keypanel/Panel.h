#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/Platform.h"
#include "platform/StepTimer.h"
#include "serial/CommDriver.h"
#include "serial/Sci.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace keypanel {

class DisplayLine;

// The first command-line argument: arguments are runs of characters above the space
// character, separated by spaces and control characters; quotes mean nothing. args are the
// arguments after the program name; an empty text when there is none.
QString FirstArgument(const QStringList& args);

// The keypad panel: stands in for the radio's keypad and display. Each key sends its command
// one character per 100 ms, and 300 ms after the first character the panel shows what the
// radio sent back in the two display lines. It also refreshes the display once a second on
// request and switches the cable's power (DTR) and boot (RTS) lines by hand.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint16_t kQueueSize = 512;
    static constexpr int kDisplayBufferSize = 51;
    static constexpr int kDisplayRead = 28;
    static constexpr int kCommandBufferSize = 10;
    static constexpr char kTerminator = '@';

    // Opens the port that the first of args names and asks the radio for its display.
    TForm1(const platform::Platform& platform, serial::CommDriver& driver, QStringList args,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The port, in the panel's variant of the port object (its status goes to Label100).
    void InitCommPort();
    void SetLineRTS();
    void ClearLineRTS();
    void SetLineDTR();
    void ClearLineDTR();
    void CloseCommPort();
    void SendChar(int b);
    void SendString();

    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void Timer2Timer();
    void CheckBox1Click();
    void Timer3Timer();
    void RadioButton2Click();
    void RadioButton1Click();
    void RadioButton3Click();
    void RadioButton4Click();

    // SpeedButton1 to SpeedButton26 by number.
    QToolButton* SpeedButton(int number) const;
    serial::TSerial& Port() { return *m_port; }

    // Controls, under the names they were laid out with.
    QLabel* Label100 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Panel1 = nullptr;
    DisplayLine* Label2 = nullptr;
    DisplayLine* Label3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;

    platform::StepTimer Timer1;  // paces the transmission
    platform::StepTimer Timer2;  // the display read-back, one-shot
    platform::StepTimer Timer3;  // auto refresh

    QByteArray CommandBuffer;     // the command being sent or sent last, "@" at its end
    std::uint16_t SendIndex = 0;  // position (from 1) of the character sent last
    std::array<std::uint8_t, kDisplayBufferSize> DisplayBuffer{};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // What every key does: discard what the radio sent, send the command, read back.
    void KeyClick(const char* command);
    void LoadCommand(const char* command);
    void ShowDisplay(DisplayLine* line);

    QStringList m_args;
    std::unique_ptr<serial::TSerial> m_port;
    std::array<QToolButton*, 27> m_buttons{};  // [0] unused
    bool m_closed = false;
};

}  // namespace keypanel
