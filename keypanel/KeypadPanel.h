#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/StepTimer.h"
#include "serial/CommDriver.h"
#include "serial/PortDevices.h"
#include "serial/SerialPort.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace platform {
class WrappingLabel;
}

namespace keypanel {

class DisplayLine;

// The first command-line argument: arguments are runs of characters above the space
// character, separated by spaces and control characters; quotes mean nothing. args are the
// arguments after the program name; an empty text when there is none.
QString firstArgument(const QStringList& args);
// The port the panel opens for those arguments: "COM2" when the first is exactly that, else
// "COM1".
QString panelPortName(const QStringList& args);

// The keypad panel: stands in for the radio's keypad and display. Each key sends its command
// one character per 100 ms, and 300 ms after the first character the panel shows what the
// radio sent back in the two display lines. It also refreshes the display once a second on
// request and switches the cable's power (DTR) and boot (RTS) lines by hand. A status line at
// the bottom names the device and says when it did not open (missing, busy, no permission) or
// went away while the panel ran, as text only: the panel starts and its keys run either way.
class KeypadPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint16_t kQueueSize = 512;
    static constexpr int kDisplayBufferSize = 51;
    static constexpr int kDisplayRead = 28;
    static constexpr int kCommandBufferSize = 10;
    static constexpr char kTerminator = '@';
    // The layout numbers its keys 1 to 26; 23 to 26 lie hidden under the display.
    static constexpr int kKeyCount = 26;

    // Opens the port that the first of args names and asks the radio for its display.
    // devices: what the port names open, for the caption and the status line; without it
    // they name the port alone.
    KeypadPanel(const platform::Platform& platform, serial::CommDriver& driver, QStringList args,
                const serial::PortDevices* devices = nullptr, QWidget* parent = nullptr);
    ~KeypadPanel() override;

    // "COM1" or "COM2", as the command line chose it, whether or not the port opened.
    const QString& portName() const { return m_portName; }
    // The outcome of the port's last step ("OK", "Error4", ...); nothing on the panel shows it.
    const QString& portStatus() const { return m_port.statusText(); }
    const serial::SerialPort& port() const { return m_port; }
    // The text of the status line at the bottom of the window.
    QString statusLine() const;
    // The command being sent or sent last, its terminator included.
    const QByteArray& commandBuffer() const { return m_commandBuffer; }
    // A key by its layout number (1 to 26); nullptr for any other number.
    QToolButton* key(int number) const;

    // While a command is still going out character by character.
    bool sending() const { return m_sendTimer.enabled(); }
    // While the display is refreshed once a second.
    bool refreshing() const { return m_refreshTimer.enabled(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void startUp();
    void shutDown();
    void openPort();
    // The status line after the opening: the device open, or why it is not.
    void showOpening(const serial::CommError& opened);
    void showStatus(const QString& text);
    // Room for every row of the status line: it grows below its three rows, the window with it.
    void fitStatusLine();
    // "/dev/ttyUSB0 (COM1)", or the port name alone when it is all the panel knows.
    QString deviceAndPort() const;

    // What every key does: discard what the radio sent, send the command, read back.
    void keyClicked(const char* command);
    void loadCommand(const char* command);
    void sendCommand();
    void sendTick();
    void readBack();
    void showDisplay(DisplayLine* line);

    void autoRefreshToggled();
    void refreshTick();
    void powerOn();
    void powerOff();
    void bootModeOn();
    void bootModeOff();

    QStringList m_args;
    const serial::PortDevices* m_devices;
    QString m_portName;
    QString m_device;  // the port name itself when the panel was given no devices
    bool m_deviceFromCommandLine = false;
    bool m_deviceGone = false;
    serial::SerialPort m_port;

    std::array<QToolButton*, kKeyCount + 1> m_keys{};  // by layout number; [0] unused
    QFrame* m_display = nullptr;
    DisplayLine* m_displayTop = nullptr;
    DisplayLine* m_displayBottom = nullptr;
    QCheckBox* m_autoRefresh = nullptr;
    QGroupBox* m_powerGroup = nullptr;
    QRadioButton* m_powerOn = nullptr;
    QRadioButton* m_powerOff = nullptr;
    QGroupBox* m_bootGroup = nullptr;
    QRadioButton* m_bootOn = nullptr;
    QRadioButton* m_bootOff = nullptr;
    platform::WrappingLabel* m_statusLine = nullptr;

    platform::StepTimer m_sendTimer;      // paces the transmission
    platform::StepTimer m_readBackTimer;  // one-shot
    platform::StepTimer m_refreshTimer;

    QByteArray m_commandBuffer;     // "@" at its end
    std::uint16_t m_sendIndex = 0;  // position (from 1) of the character sent last
    std::array<std::uint8_t, kDisplayBufferSize> m_displayBuffer{};
    bool m_closed = false;
};

}  // namespace keypanel
