/*
 * Writes text to a stream, directly for a file or pipe and through a queue and a second thread for
 * a terminal. Both ways end in writeNow, which latches the first failure and drops everything
 * after it. With a writer, only its thread calls writeNow, so m_failed needs no lock.
 */
#include "OutputStream.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Terminal.h"

namespace programmer {

class OutputStream::Writer {
public:
    explicit Writer(OutputStream& stream) : m_stream(stream), m_thread([this] { run(); }) {}

    // The thread ends only once it finds the queue empty, so join waits until all pending text has
    // been handled.
    ~Writer() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void add(const QString& text) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pending += text;
        }
        m_changed.notify_all();
    }

    void drain() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An empty queue is not enough: run empties it before the write starts, and m_writing
        // covers that gap.
        m_changed.wait(lock, [this] { return m_pending.isEmpty() && !m_writing; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_pending.isEmpty(); });
            if (m_pending.isEmpty()) {
                return;  // stopping, with everything written
            }
            // What came meanwhile goes out as one write.
            const QString text = std::exchange(m_pending, QString());
            m_writing = true;
            // Unlocked during the write, so that add never waits for a slow terminal.
            lock.unlock();
            m_stream.writeNow(text);
            lock.lock();
            m_writing = false;
            // Wakes drain, which waits on the same condition as run.
            m_changed.notify_all();
        }
    }

    OutputStream& m_stream;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_pending;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts on the members above
};

OutputStream::OutputStream(std::FILE* out, std::FILE* err)
    : m_out(out), m_err(err), m_terminal(platform::isRedrawTerminal(out)) {
    if (m_terminal) {
        m_writer = std::make_unique<Writer>(*this);
    }
}

// Defined here, where Writer is complete. m_writer, declared last, is destroyed first, so its
// thread still finds the other members while it finishes.
OutputStream::~OutputStream() = default;

void OutputStream::write(const QString& text) {
    if (m_writer) {
        m_writer->add(text);
    } else {
        writeNow(text);
    }
}

void OutputStream::drain() {
    if (m_writer) {
        m_writer->drain();
    }
}

bool OutputStream::writeNow(const QString& text) {
    if (m_failed) {
        return false;
    }
    // Cleared so that an older error is not reported; if it is still 0 after a failure, the
    // generic text is used.
    errno = 0;
    if (m_terminal ? platform::writeTerminal(m_out, text) : platform::writeText(m_out, text)) {
        return true;
    }
    m_failed = true;
    const int error = errno;
    // Standard error may have gone with it; then nobody is left to tell.
    platform::writeText(m_err, QStringLiteral("radload: Cannot write to standard output: %1; the "
                                              "run goes on, its lines are dropped\n")
                                   .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                                   : QStringLiteral("the stream failed")));
    return false;
}

}  // namespace programmer
