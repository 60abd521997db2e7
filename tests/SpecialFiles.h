#pragma once

// Files that are no regular file, put where a program expects one of its own: the table that
// the tests of every file the programs open run through. On Windows only a folder can be put
// at a path of the test's choosing (a device there is a name, such as NUL, and a pipe lives in
// \\.\pipe\): the other kinds are not made there, and their rows are skipped.
#include <QtGlobal>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing {

enum class Special { Directory, Fifo, Device, SymlinkLoop, Unreadable };

// What the programs say each one is, after "Cannot open FILE: ".
inline QString saidOf(Special kind) {
    switch (kind) {
        case Special::Directory:
            return QStringLiteral("it is a directory, not a file");
        case Special::Fifo:
            return QStringLiteral("it is a FIFO (a named pipe), not a file");
        case Special::Device:
            return QStringLiteral("it is a device, not a file");
        case Special::SymlinkLoop:
            return QStringLiteral("it is a symbolic link that leads round in a loop");
        case Special::Unreadable:
            return QStringLiteral("Permission denied");
    }
    return {};
}

// Every kind, with the name of its test row.
inline const std::pair<const char*, Special> kSpecials[] = {
    {"directory", Special::Directory},   {"FIFO", Special::Fifo},
    {"device", Special::Device},         {"symlink loop", Special::SymlinkLoop},
    {"unreadable", Special::Unreadable},
};

// One row per kind, in the columns "special" (int) and "said".
inline void addSpecialColumns() {
    QTest::addColumn<int>("special");
    QTest::addColumn<QString>("said");
}
inline void addSpecialRows() {
    for (const auto& [name, kind] : kSpecials) {
        QTest::newRow(name) << static_cast<int>(kind) << saidOf(kind);
    }
}

// Whether file permissions bind this process. The superuser with its capabilities reads any
// file and opens any device; without them (as tests/unprivileged runs it) it is refused as
// anyone else is. Told by trying: a file of its own with no permissions, opened for reading.
inline bool permissionsBind() {
#ifdef Q_OS_WIN
    return true;
#else
    static const bool bind = [] {
        const QTemporaryDir dir;
        if (!dir.isValid()) {
            return false;
        }
        const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
        const int made = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0);
        if (made < 0) {
            return false;
        }
        ::close(made);
        const int read = ::open(probe.constData(), O_RDONLY | O_CLOEXEC);
        if (read >= 0) {
            ::close(read);
            return false;
        }
        return errno == EACCES;
    }();
    return bind;
#endif
}

// Whether the kind can be made here: a process that reads any file (the superuser with its
// capabilities) cannot be given an unreadable one.
inline bool canMake(Special kind) {
#ifdef Q_OS_WIN
    return kind == Special::Directory;
#else
    return kind != Special::Unreadable || permissionsBind();
#endif
}

// Puts the special file at path in place of whatever is there. A device is a node of its own
// where the system allows it (as root), so that a program that wrongly wrote over it would
// harm nothing; elsewhere a link to /dev/null. An unreadable file keeps what path held and
// loses its permissions. False when it could not be made.
inline bool makeSpecial(Special kind, const QString& path) {
#ifdef Q_OS_WIN
    QFile::remove(path);
    return kind == Special::Directory && QDir().mkdir(path);
#else
    const QByteArray p = QFile::encodeName(path);
    if (kind == Special::Unreadable) {
        if (!QFile::exists(path)) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) {
                return false;
            }
        }
        return ::chmod(p.constData(), 0) == 0;
    }
    QFile::remove(path);
    switch (kind) {
        case Special::Directory:
            return QDir().mkdir(path);
        case Special::Fifo:
            return ::mkfifo(p.constData(), 0644) == 0;
        case Special::Device:
            return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 ||
                   ::symlink("/dev/null", p.constData()) == 0;
        case Special::SymlinkLoop:
            // A link to itself, by its own name.
            return ::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(),
                             p.constData()) == 0;
        case Special::Unreadable:
            break;
    }
    return false;
#endif
}

// Whether path still holds the special file as it was made: not replaced by a file.
inline bool stillSpecial(Special kind, const QString& path) {
#ifdef Q_OS_WIN
    return kind == Special::Directory && QFileInfo(path).isDir();
#else
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (::lstat(p.constData(), &st) != 0) {
        return false;
    }
    switch (kind) {
        case Special::Directory:
            return S_ISDIR(st.st_mode);
        case Special::Fifo:
            return S_ISFIFO(st.st_mode);
        case Special::Device:
            return S_ISCHR(st.st_mode) || S_ISLNK(st.st_mode);
        case Special::SymlinkLoop:
            return S_ISLNK(st.st_mode);
        case Special::Unreadable:
            return S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0;
    }
    return false;
#endif
}

// Stands by a FIFO while a test runs (by anything else it does nothing). Code that opens it for
// reading waits for a writer that never comes; after the deadline the watchdog opens the far end
// and closes it again, so that the waiting open returns and its read ends at once, and it notes
// that it had to. A test of a FIFO thus ends even where the code would wait for ever, and fails on
// wasReleased().
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path,
                          std::chrono::milliseconds deadline = std::chrono::milliseconds(1000))
        : m_path(QFile::encodeName(path)), m_thread([this, deadline] { watch(deadline); }) {}
    ~FifoWatchdog() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool wasReleased() const { return m_released; }

private:
    void watch(std::chrono::milliseconds deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, deadline, [this] { return m_stop; })) {
            return;
        }
#ifndef Q_OS_WIN
        // Past the deadline: whoever waits in an open for reading is let go, as often as it
        // comes back.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; })) {
            struct stat st {};
            if (::lstat(m_path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
                continue;
            }
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
        }
#endif
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

}  // namespace testing
