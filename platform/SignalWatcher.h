#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace platform {

// Turns the signals that end a program from outside (Ctrl-C, a logout, a kill) into an event
// of the message loop, so the program can stop the way its Cancel does: the radio switched
// off, the port closed. The handler itself only hands the signal's number to the loop;
// everything else happens when the loop takes it. Once watched, a signal never ends the
// program by itself again, so a second Ctrl-C while the stop runs cannot cut it short.
//
// On Windows the signals are the console's control events: Ctrl-C comes as SIGINT, Ctrl-Break
// as SIGBREAK, the console window closed as SIGTERM, a logoff or a shutdown as SIGHUP (the
// session went away). Windows ends the program when the handler of the last three returns, so
// that handler waits until the watcher is gone, which is after the stop.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(const std::vector<int>& numbers, QObject* parent = nullptr);
    ~SignalWatcher() override;

    // The signals that stop a program from outside on this system: SIGINT, SIGTERM and
    // SIGHUP; on Windows SIGINT, SIGBREAK, SIGTERM and SIGHUP (see above).
    static std::vector<int> programStops();

    // Whether the watching could be set up (a pipe and the handlers).
    bool isWatching() const { return m_watching; }

    // "SIGINT", "SIGTERM", "SIGHUP", else "signal N"; on Windows the console's events by their
    // names ("Ctrl-C", "Ctrl-Break", "console closed", "logoff or shutdown").
    static QString name(int signal);
    // The exit status of a program that ends on the signal: 128 + its number.
    static int exitStatus(int signal) { return 128 + signal; }

    // For the whole program, called first in main(): a write to a pipe whose reader has gone
    // (`radload --program FILE | head -1`) fails with EPIPE, which the writer handles, in
    // place of SIGPIPE ending the program mid-run with the radio switched on and its port
    // held. Nothing a program writes may end it.
    static void ignoreClosedPipes();

Q_SIGNALS:
    void received(int signal);

private:
    void readPipe();

    bool m_watching = false;
};

}  // namespace platform
