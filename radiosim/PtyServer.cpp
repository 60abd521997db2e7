/*
 * Runs a single poll loop that carries bytes between a RadioModel and the master side of a
 * pseudo-terminal. Each byte read from the PC is stamped with the moment its line time ends, waits
 * in m_inbound and goes to the model when due. The model answers through a callback into
 * m_outbound, whose bytes are written out when due in turn. open() has to succeed before run(),
 * which otherwise returns Failed.
 */
#include "PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "serial/CommDriver.h"

namespace radiosim {

using platform::TimeNs;
using serial::kByteTimeNs;

namespace {

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// While nobody holds the slave open the master reports a hang-up at once on every poll, so
// the server looks again at this pace instead of spinning.
constexpr int kHangUpPollMs = 10;

}  // namespace

PtyServer::PtyServer(RadioModel& radio) : PtyServer(radio, Options{}) {}

PtyServer::PtyServer(RadioModel& radio, Options options)
    : m_radio(radio), m_options(options), m_startNs(steadyNs()) {
    // The model calls this from inside receive(), so an answer is queued before run() works out
    // how long it may sleep.
    m_radio.setSender([this](std::uint8_t b, TimeNs at) { radioSends(b, at); });
    // Bytes still queued need their line time first, so the line vanishes no earlier than the end
    // of the last one.
    m_radio.setVanishHandler([this](TimeNs at) { m_vanishAt = std::max(at, m_outLineFree); });
}

PtyServer::~PtyServer() {
    // Both handlers hold `this`, and the radio outlives the server, so they must be taken off
    // here.
    m_radio.setSender(nullptr);
    m_radio.setVanishHandler(nullptr);
    if (m_master >= 0) {
        ::close(m_master);
    }
    for (int fd : m_stopPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

TimeNs PtyServer::now() const {
    return steadyNs() - m_startNs;
}

// Reads errno, so call it before anything else can overwrite it. The constant false lets open()
// return the result directly.
bool PtyServer::fail(const std::string& what) {
    m_error = what + ": " + std::strerror(errno);
    return false;
}

bool PtyServer::open() {
    if (::pipe(m_stopPipe) != 0) {
        return fail("cannot make a pipe");
    }
    // Non-blocking, so that requestStop() cannot hang on a full pipe.
    for (int fd : m_stopPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        return fail("cannot open a pseudo-terminal");
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        return fail("cannot unlock the pseudo-terminal");
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    const char* name = ::ptsname(m_master);
    if (!name) {
        return fail("cannot name the pseudo-terminal");
    }
    // ptsname() returns a buffer that later calls may reuse, hence the copy.
    m_path = name;
    // Raw from the start, so a program that opens it without setting its own line
    // discipline still gets every byte as it was sent; the settings outlive this descriptor.
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        return fail("cannot open " + m_path);
    }
    termios t{};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::close(slave);
    // On Linux, having opened and closed the slave once also leaves the master reporting a
    // hang-up, which run() reads as "no program yet".
    return true;
}

void PtyServer::requestStop() {
    if (m_stopPipe[1] >= 0) {
        const char c = 's';
        // A write refused by a full pipe loses nothing, since a stop is already waiting in it.
        // run() never reads the byte, so a stop requested before run() starts still counts.
        [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &c, 1);
    }
}

// With T for one byte time, two bytes sent at 0 on an idle line are handed over at T and 2T.
void PtyServer::radioSends(std::uint8_t b, TimeNs sendAt) {
    const TimeNs start = std::max(sendAt, m_outLineFree);
    m_outLineFree = start + kByteTimeNs;
    m_outbound.push_back({b, m_outLineFree});
}

void PtyServer::readFromPc(TimeNs now) {
    std::uint8_t buf[256];
    for (;;) {
        const auto n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // A burst arrives in one read but is spread out: three bytes read at time t on an idle
            // line are heard at t+T, t+2T and t+3T.
            m_inLineFree = std::max(now, m_inLineFree) + kByteTimeNs;
            m_inbound.push_back({buf[i], m_inLineFree});
        }
    }
}

// The PC closed the port: what it had not yet said is not heard, what the radio had not yet
// said is lost with the line.
void PtyServer::hungUp(TimeNs now) {
    m_connected = false;
    ++m_hangUps;
    m_inbound.clear();
    m_outbound.clear();
    // The queues are emptied first because powering up may queue a stray byte through
    // radioSends(), which clearing afterwards would lose.
    if (m_options.powerCycleOnHangUp) {
        // setDtr() ignores a level that is already set, so it takes both calls to make a power
        // cycle.
        m_radio.setDtr(true, now);
        m_radio.setDtr(false, now);
    }
    if (m_options.onHangUp) {
        m_options.onHangUp(m_hangUps);
    }
}

bool PtyServer::writeDue(TimeNs now) {
    while (!m_outbound.empty() && m_outbound.front().at <= now) {
        // With no program on the line a due byte is dropped, as on an unplugged cable.
        if (m_connected) {
            const auto n = ::write(m_master, &m_outbound.front().byte, 1);
            if (n < 0 && errno == EAGAIN) {
                return false;  // the PC is not reading; try again shortly
            }
        }
        m_outbound.pop_front();
    }
    return true;
}

// Earliest due time of the two queues and the vanishing, or -1 when nothing is pending. Looking at
// the fronts is enough, since due times within a queue only rise.
TimeNs PtyServer::nextDue() const {
    TimeNs next = -1;
    auto take = [&next](TimeNs t) {
        if (t >= 0 && (next < 0 || t < next)) {
            next = t;
        }
    };
    if (!m_inbound.empty()) {
        take(m_inbound.front().at);
    }
    if (!m_outbound.empty()) {
        take(m_outbound.front().at);
    }
    take(m_vanishAt);
    return next;
}

PtyServer::End PtyServer::run(int inputFd) {
    if (m_master < 0) {
        m_error = "the pseudo-terminal is not open";
        return End::Failed;
    }
    for (;;) {
        TimeNs t = now();
        while (!m_inbound.empty() && m_inbound.front().at <= t) {
            // The model gets the due time, not the present one, so a late wake-up of this loop
            // does not shift the answers.
            m_radio.receive(m_inbound.front().byte, m_inbound.front().at);
            m_inbound.pop_front();
        }
        const bool drained = writeDue(t);
        if (m_vanishAt >= 0 && t >= m_vanishAt) {
            ::close(m_master);
            // Keeps the destructor from closing the descriptor again and makes a further run()
            // return Failed.
            m_master = -1;
            return End::CablePulled;
        }

        // Wait for the PC, the input, a stop, or the next byte due.
        int timeoutMs = -1;
        const TimeNs next = nextDue();
        if (next >= 0) {
            // Rounded up to whole milliseconds: 1,200,000 ns gives 2. Rounding down would wake the
            // loop before the byte is due and make it spin. The floor of 0 matters because poll()
            // takes a negative timeout as "wait for ever".
            timeoutMs = static_cast<int>((std::max<TimeNs>(0, next - t) + 999'999) / 1'000'000);
        }
        if (!drained) {
            timeoutMs = timeoutMs < 0 ? 5 : std::min(timeoutMs, 5);
        }
        if (!m_connected) {
            timeoutMs = timeoutMs < 0 ? kHangUpPollMs : std::min(timeoutMs, kHangUpPollMs);
        }
        // poll() skips a negative descriptor, so an absent inputFd needs no case of its own. The
        // master stands last so that a count of 2 leaves it out while it is hung up.
        pollfd fds[3] = {{m_stopPipe[0], POLLIN, 0}, {inputFd, POLLIN, 0}, {m_master, POLLIN, 0}};
        const nfds_t count = m_connected ? 3 : 2;
        const int ready = ::poll(fds, count, timeoutMs);
        // After an interrupting signal the loop just goes round; a stop written by the handler is
        // seen by the next poll.
        if (ready < 0 && errno != EINTR) {
            fail("waiting for the pseudo-terminal");
            return End::Failed;
        }
        if (fds[0].revents != 0) {
            return End::Stopped;
        }
        if (inputFd >= 0 && fds[1].revents != 0) {
            char buf[256];
            const auto n = ::read(inputFd, buf, sizeof buf);
            // What the input says is thrown away; only its end counts, and a read error other than
            // EINTR or EAGAIN is taken as the end.
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
                return End::InputEnded;
            }
        }
        // poll() may have slept, and stamping bytes with the old time would let them be heard too
        // early.
        t = now();
        if (m_connected) {
            if (fds[2].revents & POLLIN) {
                readFromPc(t);
            }
            if (fds[2].revents & (POLLHUP | POLLERR)) {
                hungUp(t);
            }
        } else {
            // An open is recognised by the hang-up flag being absent in a poll that does not wait.
            pollfd master{m_master, POLLIN, 0};
            if (::poll(&master, 1, 0) >= 0 && !(master.revents & (POLLHUP | POLLERR))) {
                m_connected = true;
                m_inLineFree = std::max(m_inLineFree, t);
                m_radio.portOpened(t);
                if (master.revents & POLLIN) {
                    readFromPc(t);
                }
            }
        }
    }
}

}  // namespace radiosim
