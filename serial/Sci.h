#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

#include "serial/CommDriver.h"

namespace platform {
class Dialogs;
}

namespace serial {

// The serial port object: opens a named port with fixed line settings, switches the
// cable's two lines (DTR = radio power, set = off; RTS = boot mode, set = off), sends single
// bytes and polls the receive queue, leaving the outcome of each step as a status text.
// A window that is never shown (caption "Serial"); in RADLOAD its own Label2 holds the
// status. KEYPANEL uses the same class in its variant, with its window's Label100 as the
// status label.
class TSerial : public QWidget {
    Q_OBJECT
public:
    enum class Variant { Radload, Keypanel };

    static constexpr std::uint8_t NoDataMarker = 0x2B;

    // statusLabel: where the status texts go; nullptr means this window's own Label2.
    TSerial(CommDriver& driver, platform::Dialogs& dialogs, Variant variant = Variant::Radload,
            QLabel* statusLabel = nullptr, QWidget* parent = nullptr);

    // RADLOAD: opens "COM1" to "COM4" with the given queue sizes (see the status texts).
    // KEYPANEL variant: stores the driver's result in CommId even when negative, shows no
    // message, writes no status on an open failure and keeps no OpenError.
    void InitCommPort(const QString& name, std::uint16_t rxQueueSize, std::uint16_t txQueueSize);
    void CloseCommPort();
    void SetLineRTS();
    void ClearLineRTS();
    void SetLineDTR();
    void ClearLineDTR();
    void FlushComBuffers();
    void FlushRxComBuffer();
    void SendChar(int b);
    // Polls the receive queue into RxBuffer (NoDataMarker in position 0 first); the low 8
    // bits of the driver's result.
    std::uint8_t ReadComPort();

    // KEYPANEL's display read: up to n waiting bytes straight into buf, no marker and no
    // message; the driver's result is kept in CommResult.
    int ReadRaw(std::uint8_t* buf, int n);

    // True while bytes queued for sending are still on their way out on the line: a poll
    // made then cannot have been answered yet.
    bool TransmitPending() const;

    // Whether this object holds a port open. While it holds none (before the first open,
    // after a failed open, once closed) no operation reaches the driver: a send leaves
    // "Error4", a close "Error5" (both record IE_NOPEN in CommResult), polls and the display
    // read find nothing, and the line and discard calls do nothing.
    bool IsOpen() const { return m_open; }
    QString StatusText() const;
    Variant variant() const { return m_variant; }

    // The fields of the port object, as the callers and tests see them.
    QLabel* Label2 = nullptr;
    std::int16_t CommId = 0;
    Dcb CommDcb{};
    std::int16_t CommResult = 0;
    std::uint8_t RxBuffer[130] = {};
    bool OpenError = false;

private:
    void SetStatus(const char* text);
    // Line and flush calls report nothing and reach the driver only for a port we hold.
    void Escape(int function);
    void Flush(int queue);

    CommDriver& m_driver;
    platform::Dialogs& m_dialogs;
    Variant m_variant;
    QLabel* m_status;
    bool m_open = false;  // this object holds a port open under CommId
};

}  // namespace serial
