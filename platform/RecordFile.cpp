#include "RecordFile.h"

#include <QDir>
#include <QFileInfo>

#include "platform/RegularFile.h"

// What every system shares; the file's opening, locking, reading and writing live in
// RecordFilePosix.cpp and RecordFileWindows.cpp.
namespace platform {

namespace {

const QByteArray kCrLf("\r\n");
const QByteArray kLf("\n");

QByteArray withoutLineEnd(const QByteArray& line) {
    return line.endsWith(kCrLf) ? line.chopped(2) : line.endsWith(kLf) ? line.chopped(1) : line;
}

}  // namespace

RecordFile::Outcome RecordFile::append(const QString& path, const QByteArray& prefix,
                                       const QByteArray& heading, const QByteArray& line) {
    // Anything but a regular file is left as it is: a FIFO would wait, a device (on Windows
    // also a name such as NUL or COM1) take the line.
    const RegularFile seen = RegularFile::inspect(path);
    if (seen.kind() == RegularFile::Kind::Missing &&
        !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return {Result::Failed, QStringLiteral("its folder cannot be made")};
    }
    if (seen.kind() != RegularFile::Kind::Regular && seen.kind() != RegularFile::Kind::Missing) {
        return {Result::Failed, seen.reason()};
    }
    return appendToFile(path, prefix, heading, line);
}

std::optional<QByteArray> RecordFile::bytesToWrite(qint64 size, const QByteArray& start, char last,
                                                   const QByteArray& prefix,
                                                   const QByteArray& heading,
                                                   const QByteArray& line) {
    if (size == 0) {
        return prefix + heading + line;
    }
    const QByteArray withoutPrefix =
        !prefix.isEmpty() && start.startsWith(prefix) ? start.mid(prefix.size()) : start;
    const QByteArray bareHeading = withoutLineEnd(heading);
    QByteArray lineEnd;
    if (withoutPrefix.startsWith(bareHeading + kCrLf)) {
        lineEnd = kCrLf;
    } else if (withoutPrefix.startsWith(bareHeading + kLf)) {
        lineEnd = kLf;  // a spreadsheet saved it so
    } else {
        return std::nullopt;
    }
    const QByteArray own = withoutLineEnd(line) + lineEnd;
    // A line that a full disk cut short must not take this one into it.
    return last == '\n' ? own : lineEnd + own;
}

}  // namespace platform
