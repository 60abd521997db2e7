#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// A file that programs add lines to, one line for each thing done, while other copies of the
// program (on this machine, or on others through a shared folder) add theirs at the same
// time: a record that must lose nothing and never mix two lines.
//
// Each append is one write of the whole line at the file's end (O_APPEND on POSIX systems,
// FILE_APPEND_DATA on Windows), flushed to the disk (fsync, FlushFileBuffers) before it is
// said to be done. The lines of all who append go one after the other: an exclusive lock on
// the file is held from the look at its first line to the flush (flock on POSIX systems;
// LockFileEx on Windows, on a byte far beyond the file's end, so that readers are never
// kept out). The lock is never waited for: a file that another program holds (another copy
// appending on a slow share, a program that keeps the file open to itself) is said to be
// held, and the caller tries again when it sees fit. A file that is made by the append
// begins with the heading; a file whose first line is another is none of ours and is not
// written into. A line goes in with the line end of the file's heading, CR LF or the LF
// of a file a spreadsheet saved. A line that a full disk cut short is taken back where the
// system allows it (POSIX); a line that follows a cut one starts on a line of its own all
// the same.
class RecordFile {
public:
    enum class Result {
        Appended,
        NotOurs,  // the file's first line is not the heading
        Held,     // another program holds the file: nothing was written, try again later
        Failed,   // it cannot be written: reason says why
    };
    struct Outcome {
        Result result = Result::Failed;
        QString reason;  // why not, worded to follow "Cannot write FILE: "
    };

    // Appends line (ending in CR LF) to the file at path, making the file and its folder
    // when they are missing. heading is the file's first line with its CR LF; a file that is
    // made, or that is empty, gets prefix (a byte order mark, say) and heading in the same
    // write as the line. A first line with or without prefix, ending in CR LF or in LF alone,
    // counts as the heading, and the line goes in with the same line end.
    static Outcome append(const QString& path, const QByteArray& prefix, const QByteArray& heading,
                          const QByteArray& line);

private:
    // The append to a regular file, or to none yet, whose folder is there: the system's part.
    static Outcome appendToFile(const QString& path, const QByteArray& prefix,
                                const QByteArray& heading, const QByteArray& line);
    // What the append writes to a file of size bytes that starts with start (its first
    // prefix.size() + heading.size() bytes, or all of a shorter file) and ends with last: the
    // prefix and the heading before the line in an empty file, a line break before it after a
    // line cut short, each line end the file's own; nothing for a file that is not ours.
    static std::optional<QByteArray> bytesToWrite(qint64 size, const QByteArray& start, char last,
                                                  const QByteArray& prefix,
                                                  const QByteArray& heading,
                                                  const QByteArray& line);
};

}  // namespace platform
