#include "RecordWriter.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Tries line until it is no longer held, or the next try would come after deadline.
RecordFile::Outcome appendWaiting(const QString& path, const QByteArray& prefix,
                                  const QByteArray& heading, const QByteArray& line,
                                  Clock::time_point deadline) {
    const std::chrono::nanoseconds interval(RecordWriter::kRetryInterval);
    for (;;) {
        RecordFile::Outcome outcome = RecordFile::append(path, prefix, heading, line);
        if (outcome.result != RecordFile::Result::Held || Clock::now() + interval > deadline) {
            return outcome;
        }
        std::this_thread::sleep_for(interval);
    }
}

Clock::time_point heldForFromNow() {
    return Clock::now() + std::chrono::nanoseconds(RecordWriter::kHeldFor);
}

}  // namespace

// One try at a time, made on a thread of its own; its outcome is kept until the loop takes it,
// and the loop is told through a call posted to it. The thread's state is shared with it, so
// a thread whose try does not come back (a share that no longer answers) can be left to end
// by itself when the writer goes.
class RecordWriter::Thread {
public:
    Thread(QObject& loop, std::function<void()> answer) : m_state(std::make_shared<State>()) {
        m_state->loop = &loop;
        m_state->answer = std::move(answer);
        m_thread = std::thread(&Thread::run, m_state);
    }
    ~Thread() {
        if (m_thread.joinable()) {
            finish(heldForFromNow());
        }
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void tryLine(const QString& path, const QByteArray& prefix, const QByteArray& heading,
                 const QByteArray& line) {
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->toTry = Try{path, prefix, heading, line};
        }
        m_state->changed.notify_all();
    }

    // The outcome of the last try, once it has come back; taken.
    std::optional<RecordFile::Outcome> takeOutcome() {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return std::exchange(m_state->outcome, std::nullopt);
    }

    // Ends the thread once the try under way has come back, waiting for it until deadline;
    // false when it did not come back by then (the thread then ends by itself after it).
    // Nothing is posted to the loop from now on.
    bool finish(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->ending = true;
        m_state->changed.notify_all();
        const bool answered = m_state->changed.wait_until(
            lock, deadline, [this] { return !m_state->toTry && !m_state->trying; });
        lock.unlock();
        if (answered) {
            m_thread.join();
        } else {
            m_thread.detach();
        }
        return answered;
    }

private:
    struct Try {
        QString path;
        QByteArray prefix;
        QByteArray heading;
        QByteArray line;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Try> toTry;
        bool trying = false;
        std::optional<RecordFile::Outcome> outcome;
        bool ending = false;
        QObject* loop = nullptr;
        std::function<void()> answer;
    };

    static void run(const std::shared_ptr<State>& state) {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            state->changed.wait(lock, [&] { return state->ending || state->toTry; });
            if (!state->toTry) {
                return;
            }
            const Try t = std::move(*state->toTry);
            state->toTry.reset();
            state->trying = true;
            lock.unlock();
            RecordFile::Outcome outcome = RecordFile::append(t.path, t.prefix, t.heading, t.line);
            lock.lock();
            state->trying = false;
            state->outcome = std::move(outcome);
            state->changed.notify_all();
            // Under the lock: the writer, and the object posted to, cannot go meanwhile.
            if (!state->ending) {
                QMetaObject::invokeMethod(state->loop, state->answer, Qt::QueuedConnection);
            }
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

RecordWriter::RecordWriter(QString path, QByteArray prefix, QByteArray heading,
                           Scheduler& scheduler, Where where)
    : m_path(std::move(path)),
      m_prefix(std::move(prefix)),
      m_heading(std::move(heading)),
      m_scheduler(scheduler),
      m_where(where) {}

RecordWriter::~RecordWriter() {
    if (m_nextTry) {
        m_scheduler.cancel(m_nextTry);
    }
    const Clock::time_point deadline = heldForFromNow();
    if (m_thread) {
        if (!m_thread->finish(deadline)) {
            return;  // the file does not answer: the lines behind the one tried go with it
        }
        if (m_onThread) {
            const std::optional<RecordFile::Outcome> outcome = m_thread->takeOutcome();
            // A line that went in, or can never go in, is not tried again.
            if (outcome && outcome->result != RecordFile::Result::Held) {
                m_lines.pop_front();
            }
        }
    }
    for (const Line& line : m_lines) {
        appendWaiting(m_path, m_prefix, m_heading, line.bytes, deadline);
    }
}

void RecordWriter::append(QByteArray line, Done done) {
    m_lines.push_back({std::move(line), std::move(done), m_scheduler.now() + kHeldFor});
    if (m_lines.size() == 1) {
        tryFirst();
    }
}

RecordFile::Outcome RecordWriter::appendNow(const QString& path, const QByteArray& prefix,
                                            const QByteArray& heading, const QByteArray& line) {
    return appendWaiting(path, prefix, heading, line, heldForFromNow());
}

void RecordWriter::tryFirst() {
    m_nextTry = 0;
    if (m_lines.empty()) {
        return;
    }
    const QByteArray& line = m_lines.front().bytes;
    if (m_where == Where::OnTheLoop) {
        tried(RecordFile::append(m_path, m_prefix, m_heading, line));
        return;
    }
    if (!m_thread) {
        m_thread = std::make_unique<Thread>(m_loop, [this] {
            if (const std::optional<RecordFile::Outcome> outcome = m_thread->takeOutcome()) {
                tried(*outcome);
            }
        });
    }
    m_onThread = true;
    m_thread->tryLine(m_path, m_prefix, m_heading, line);
}

void RecordWriter::tried(const RecordFile::Outcome& outcome) {
    m_onThread = false;
    Line& first = m_lines.front();
    if (outcome.result == RecordFile::Result::Held &&
        m_scheduler.now() + kRetryInterval <= first.givenUpAt) {
        m_nextTry = m_scheduler.schedule(kRetryInterval, [this] { tryFirst(); });
        return;
    }
    const Done done = std::move(first.done);
    m_lines.pop_front();
    if (!m_lines.empty()) {
        m_nextTry = m_scheduler.schedule(0, [this] { tryFirst(); });
    }
    // Last: whoever is told may do anything, even end the writer.
    if (done) {
        done(outcome);
    }
}

}  // namespace platform
