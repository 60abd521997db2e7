#pragma once

// The lock a run record's appender takes while it looks at the file's first line and writes,
// held by the test for as long as it lives: as another program would hold it (a second
// RADLOAD on a slow share, a spreadsheet whose file system takes its open file for a lock).
// On Linux flock on the whole file; on Windows LockFileEx on the byte far beyond any end that
// the appends lock (platform/RecordFileWindows.cpp), so that readers are never kept out.
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <QDir>
#include <QFile>
#include <QString>

namespace testing {

class HeldRecordLock {
public:
    // Locks the file at path, which must be there; held() says whether it is.
    explicit HeldRecordLock(const QString& path) {
#ifdef Q_OS_WIN
        m_handle =
            ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                          FILE_READ_DATA | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE) {
            OVERLAPPED at = farByte();
            m_held = ::LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                  1, 0, &at) != 0;
        }
#else
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    ~HeldRecordLock() {
        release();
    }
    HeldRecordLock(const HeldRecordLock&) = delete;
    HeldRecordLock& operator=(const HeldRecordLock&) = delete;

    bool held() const {
        return m_held;
    }
    void release() {
#ifdef Q_OS_WIN
        if (m_handle != INVALID_HANDLE_VALUE) {
            if (m_held) {
                OVERLAPPED at = farByte();
                ::UnlockFileEx(m_handle, 0, 1, 0, &at);
            }
            ::CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
#else
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
#endif
        m_held = false;
    }

private:
#ifdef Q_OS_WIN
    static OVERLAPPED farByte() {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFE;
        at.OffsetHigh = 0x7FFFFFFF;
        return at;
    }
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
#endif
    bool m_held = false;
};

}  // namespace testing
