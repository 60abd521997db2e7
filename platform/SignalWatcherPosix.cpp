#include "SignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <cerrno>

// POSIX signals through a pipe that the message loop watches.
namespace platform {

namespace {

// The pipe's write end, for the handler: one per process, as the handlers are.
int g_writeEnd = -1;
int g_readEnd = -1;

extern "C" void onSignal(int signal) {
    // Only what is safe in a signal handler: one write, errno kept for the code it
    // interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        const ssize_t written = ::write(g_writeEnd, &number, 1);
        (void)written;
    }
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(const std::vector<int>& numbers, QObject* parent) : QObject(parent) {
    if (g_readEnd < 0) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        for (const int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        g_readEnd = fds[0];
        g_writeEnd = fds[1];
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : numbers) {
        ::sigaction(s, &action, nullptr);
    }
    auto* notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);
    m_watching = true;
}

SignalWatcher::~SignalWatcher() = default;

std::vector<int> SignalWatcher::programStops() {
    return {SIGINT, SIGTERM, SIGHUP};
}

void SignalWatcher::readPipe() {
    unsigned char number = 0;
    while (::read(g_readEnd, &number, 1) == 1) {
        Q_EMIT received(number);
    }
}

void SignalWatcher::ignoreClosedPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

QString SignalWatcher::name(int signal) {
    switch (signal) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            break;
    }
    return QStringLiteral("signal %1").arg(signal);
}

}  // namespace platform
