#include "RecordFile.h"

// Appending on Windows: a handle with FILE_APPEND_DATA (and no FILE_WRITE_DATA), so that every
// write goes to the file's end; LockFileEx without waiting, on a byte far beyond any end, for
// the look at the first line and the write; one WriteFile of the whole line; FlushFileBuffers.

#include <windows.h>

#include <QDir>

#include "platform/RegularFile.h"

namespace platform {

namespace {

// The byte that stands for the whole file in the lock: so far beyond its end that no reader
// ever meets it (a locked range keeps other handles from reading it).
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

struct Handle {
    HANDLE handle;
    bool locked = false;
    ~Handle() {
        if (handle == INVALID_HANDLE_VALUE) {
            return;
        }
        if (locked) {
            OVERLAPPED at{};
            at.Offset = kLockOffsetLow;
            at.OffsetHigh = kLockOffsetHigh;
            ::UnlockFileEx(handle, 0, 1, 0, &at);
        }
        ::CloseHandle(handle);
    }
};

// Reads n bytes at offset, as many as there are; empty on a failure.
QByteArray readAt(HANDLE handle, qint64 offset, qint64 n) {
    QByteArray bytes(n, '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, bytes.data(), static_cast<DWORD>(n), &got, &at)) {
        got = 0;
    }
    bytes.truncate(got);
    return bytes;
}

RecordFile::Outcome failed(DWORD error) {
    return {RecordFile::Result::Failed, RegularFile::systemErrorText(static_cast<int>(error))};
}

}  // namespace

RecordFile::Outcome RecordFile::appendToFile(const QString& path, const QByteArray& prefix,
                                             const QByteArray& heading, const QByteArray& line) {
    // Others may read and append at the same time; a program that keeps the file to itself
    // (a spreadsheet with the file open) makes this open fail: the file is held, as by a lock.
    Handle file{::CreateFileW(
        QDir::toNativeSeparators(path).toStdWString().c_str(),
        FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return {Result::Held, QString()};
        }
        return failed(error);
    }
    if (::GetFileType(file.handle) != FILE_TYPE_DISK) {
        return {Result::Failed, QStringLiteral("it is not a regular file")};
    }
    OVERLAPPED lockAt{};
    lockAt.Offset = kLockOffsetLow;
    lockAt.OffsetHigh = kLockOffsetHigh;
    // Never waited for: the loop of the program that appends goes on meanwhile. A file
    // system without locks still has whole appends; only the first line's look and the write
    // are then not one step.
    file.locked = ::LockFileEx(file.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                               1, 0, &lockAt) != 0;
    if (!file.locked && ::GetLastError() == ERROR_LOCK_VIOLATION) {
        return {Result::Held, QString()};
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.handle, &size)) {
        return failed(::GetLastError());
    }
    const QByteArray start = readAt(file.handle, 0, prefix.size() + heading.size());
    const QByteArray last =
        size.QuadPart > 0 ? readAt(file.handle, size.QuadPart - 1, 1) : QByteArray();
    const std::optional<QByteArray> bytes =
        bytesToWrite(size.QuadPart, start, last.isEmpty() ? '\n' : last[0], prefix, heading, line);
    if (!bytes) {
        return {Result::NotOurs, QString()};
    }
    // At the end of the file, whatever its pointer says.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!::WriteFile(file.handle, bytes->constData(), static_cast<DWORD>(bytes->size()), &written,
                     &atEnd)) {
        return failed(::GetLastError());
    }
    if (written != static_cast<DWORD>(bytes->size())) {
        return failed(ERROR_DISK_FULL);
    }
    if (!::FlushFileBuffers(file.handle)) {
        return failed(::GetLastError());
    }
    return {Result::Appended, QString()};
}

}  // namespace platform
