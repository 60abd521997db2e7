#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/Time.h"
#include "radiosim/RadioModel.h"

namespace radiosim {

// Serves a RadioModel on a pseudo-terminal in real time, so the real programs can talk to it
// through the slave device as through a serial port. Bytes written to a pseudo-terminal pass
// at once, so the server keeps the line's pace itself: a byte from the PC is heard one line
// time after the one before it (and no earlier than one line time after it was read), and
// every byte of the radio is handed over one line time after the one before it.
//
// A pseudo-terminal carries no DTR or RTS, so the radio counts as switched on. When the PC
// closes the port the master stays open and the server waits for the next opener; by default
// the close counts as a power cycle, since the programs switch the radio off before they
// close the port.
class PtyServer {
public:
    struct Options {
        bool powerCycleOnHangUp = true;
        // Told each time the server sees the PC close the port (the count so far), from
        // run()'s thread.
        std::function<void(int hangUps)> onHangUp;
    };
    enum class End {
        Stopped,      // requestStop(), e.g. from a signal handler
        InputEnded,   // the input descriptor given to run() reached its end
        CablePulled,  // the radio's far end vanished; the master has been closed
        Failed,       // the pseudo-terminal failed; error() says how
    };

    explicit PtyServer(RadioModel& radio);
    PtyServer(RadioModel& radio, Options options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal (raw, so no byte is translated); false with error() set when
    // the system refuses.
    bool open();
    // The slave device the programs open ("/dev/pts/N").
    const std::string& devicePath() const { return m_path; }

    // Serves until stopped, until inputFd (when not negative) ends, or until the cable is
    // pulled. Blocks; call it from one thread only.
    End run(int inputFd = -1);
    // Makes run() return soon. Safe from a signal handler and from another thread.
    void requestStop();

    // Times the PC closed the port while the server ran.
    int hangUps() const { return m_hangUps; }
    const std::string& error() const { return m_error; }
    // The server's clock: nanoseconds since it was made, the time base of the transcript.
    platform::TimeNs now() const;

private:
    struct Timed {
        std::uint8_t byte;
        platform::TimeNs at;
    };

    void radioSends(std::uint8_t b, platform::TimeNs sendAt);
    void readFromPc(platform::TimeNs now);
    void hungUp(platform::TimeNs now);
    bool writeDue(platform::TimeNs now);
    platform::TimeNs nextDue() const;
    bool fail(const std::string& what);

    RadioModel& m_radio;
    Options m_options;
    std::int64_t m_startNs = 0;
    int m_master = -1;
    int m_stopPipe[2] = {-1, -1};
    std::string m_path;
    std::string m_error;

    bool m_connected = false;
    int m_hangUps = 0;
    std::deque<Timed> m_inbound;   // read from the PC, heard at `at`
    std::deque<Timed> m_outbound;  // from the radio, handed over at `at`
    platform::TimeNs m_inLineFree = 0;
    platform::TimeNs m_outLineFree = 0;
    platform::TimeNs m_vanishAt = -1;
};

}  // namespace radiosim
