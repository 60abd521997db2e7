#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "platform/RecordFile.h"
#include "platform/Scheduler.h"

namespace platform {

// The lines a program adds to one RecordFile, each appended whole and in the order given,
// without holding up the program's loop: a file that another program holds is tried again
// every kRetryInterval for kHeldFor, and a file on a slow share is written on a thread of
// the writer's own, while the loop (a bench's other radios, the windows) goes on. Each
// line's outcome is told on the loop once the line is on the disk, or once it is given up.
class RecordWriter {
public:
    enum class Where {
        OffTheLoop,  // each try on the writer's thread: the programs
        OnTheLoop,   // each try on the loop (that of a line with none before it inside
                     // append(), the next ones on the scheduler): runs on virtual time
    };
    using Done = std::function<void(const RecordFile::Outcome&)>;

    static constexpr TimeNs kRetryInterval = ms(50);
    static constexpr TimeNs kHeldFor = ms(5000);

    // heading and prefix as RecordFile::append takes them.
    RecordWriter(QString path, QByteArray prefix, QByteArray heading, Scheduler& scheduler,
                 Where where);
    // The lines still on their way go in first, for kHeldFor at the most (a held file tried
    // again all the while); nothing more is told of them.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Appends line after those before it; done is told its outcome on the loop, after every
    // line before it: Appended once it is on the disk, Held once the file was held for
    // kHeldFor from now, else at the first try.
    void append(QByteArray line, Done done);

    // Appends line at once, on the caller's thread, which waits for a file that another
    // program holds as a line of a writer would: for kHeldFor at the most.
    static RecordFile::Outcome appendNow(const QString& path, const QByteArray& prefix,
                                         const QByteArray& heading, const QByteArray& line);

private:
    class Thread;
    struct Line {
        QByteArray bytes;
        Done done;
        TimeNs givenUpAt;  // on the scheduler's clock
    };

    // Tries the first line: on the loop, or handed to the thread.
    void tryFirst();
    // The first line's try came back: it is told, or tried again.
    void tried(const RecordFile::Outcome& outcome);

    QString m_path;
    QByteArray m_prefix;
    QByteArray m_heading;
    Scheduler& m_scheduler;
    Where m_where;
    std::deque<Line> m_lines;  // the first is being tried, or waits for its next try
    Scheduler::Handle m_nextTry = 0;
    bool m_onThread = false;  // the first line's try is on the thread
    QObject m_loop;           // what the thread's answers are posted to
    std::unique_ptr<Thread> m_thread;
};

}  // namespace platform
