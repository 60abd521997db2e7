#include "RecordFile.h"

// Appending on POSIX systems: O_APPEND, flock without waiting for the look at the first line
// and the write, one write(2) of the whole line, fsync.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/RegularFile.h"

namespace platform {

namespace {

// The descriptor closed however the append ends; the lock goes with it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads n bytes at offset, as many as there are; empty on a failure.
QByteArray readAt(int fd, qint64 offset, qint64 n) {
    QByteArray bytes(n, '\0');
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, bytes.data() + got, static_cast<size_t>(n - got),
                                  static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        got += r;
    }
    bytes.truncate(got);
    return bytes;
}

RecordFile::Outcome failed(int error) {
    return {RecordFile::Result::Failed, RegularFile::systemErrorText(error)};
}

}  // namespace

RecordFile::Outcome RecordFile::appendToFile(const QString& path, const QByteArray& prefix,
                                             const QByteArray& heading, const QByteArray& line) {
    const Descriptor file{::open(QFile::encodeName(path).constData(),
                                 O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                 0666)};
    if (file.fd < 0) {
        return failed(errno);
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        return failed(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return {Result::Failed, QStringLiteral("it is not a regular file")};
    }
    // Never waited for: the loop of the program that appends goes on meanwhile. A file
    // system without locks still has whole appends; only the first line's look and the write
    // are then not one step.
    while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return {Result::Held, QString()};
        }
        if (errno != EINTR) {
            break;
        }
    }
    if (::fstat(file.fd, &st) != 0) {
        return failed(errno);
    }
    const qint64 size = st.st_size;
    const QByteArray start = readAt(file.fd, 0, prefix.size() + heading.size());
    const QByteArray last = size > 0 ? readAt(file.fd, size - 1, 1) : QByteArray();
    const std::optional<QByteArray> bytes =
        bytesToWrite(size, start, last.isEmpty() ? '\n' : last[0], prefix, heading, line);
    if (!bytes) {
        return {Result::NotOurs, QString()};
    }
    const ssize_t written =
        ::write(file.fd, bytes->constData(), static_cast<size_t>(bytes->size()));
    if (written != bytes->size()) {
        const int error = written < 0 ? errno : ENOSPC;
        // Taken back, so no line of anyone's is cut: every appender holds the lock.
        if (written > 0 && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
            return failed(errno);
        }
        return failed(error);
    }
    if (::fsync(file.fd) != 0) {
        return failed(errno);
    }
    return {Result::Appended, QString()};
}

}  // namespace platform
