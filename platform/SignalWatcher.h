#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>

class QSocketNotifier;

namespace platform {

// Turns the signals that end a program from outside (Ctrl-C, a logout, a kill) into an event
// of the message loop, so the program can stop the way its Cancel does: the radio switched
// off, the port closed. The handler itself only writes the signal's number into a pipe;
// everything else happens when the loop reads it. Once watched, a signal never ends the
// program by itself again, so a second Ctrl-C while the stop runs cannot cut it short.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(std::initializer_list<int> numbers, QObject* parent = nullptr);
    ~SignalWatcher() override;

    // Whether the watching could be set up (a pipe and the handlers).
    bool isWatching() const { return m_notifier != nullptr; }

    // "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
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

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace platform
