#include "RecordFile.h"

#include <QDir>
#include <QFileInfo>

// What every system shares; the file's opening, locking, reading and writing live in
// RecordFilePosix.cpp and RecordFileWindows.cpp.
namespace platform {

std::optional<QByteArray> RecordFile::bytesToWrite(qint64 size, const QByteArray& start, char last,
                                                   const QByteArray& prefix,
                                                   const QByteArray& heading,
                                                   const QByteArray& line) {
    if (size == 0) {
        return prefix + heading + line;
    }
    const QByteArray withoutPrefix =
        !prefix.isEmpty() && start.startsWith(prefix) ? start.mid(prefix.size()) : start;
    if (!withoutPrefix.startsWith(heading)) {
        return std::nullopt;
    }
    // A line that a full disk cut short must not take this one into it.
    return last == '\n' ? line : QByteArray("\r\n") + line;
}

bool RecordFile::makeFolder(const QString& path) {
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

}  // namespace platform
