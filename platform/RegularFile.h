#pragma once

#include <QString>

namespace platform {

// The programs' way into their own files: the object file and "boot.obj", RADLOAD.INI, the
// help file and the line trace. A path is opened only when it names a regular file (for a
// trace also a terminal). Opening a FIFO waits for a writer or a reader that may never come,
// and opening a device can switch its lines, so the kind of file is looked at before the
// open, the open itself never waits (O_NONBLOCK), and what was opened is looked at again, so
// a file put in its place in between is caught too.
class RegularFile {
public:
    enum class Kind {
        Regular,      // a regular file; for a trace also a terminal
        Missing,      // nothing by that name, or a folder on the way is missing
        Directory,    //
        Fifo,         // a named pipe
        Device,       // a character or block device (for a trace: one that is no terminal)
        Socket,       //
        SymlinkLoop,  // symbolic links that lead round in a loop
        Refused,      // the system refused the open (no permission, a full table, ...)
    };

    // Whether a trace may go to a terminal.
    enum class Terminal { Refused, Allowed };

    // What stands at path now, without opening it. A regular file that cannot be opened
    // still counts as Regular here.
    static RegularFile inspect(const QString& path);
    // Opened for reading at its start.
    static RegularFile openForReading(const QString& path);
    // Created or emptied for writing; a terminal, where allowed, is written as it is.
    static RegularFile openForWriting(const QString& path, Terminal terminal = Terminal::Refused);
    // Whether path is a folder whose files can be reached by name (on a system with
    // permissions, one this user may search).
    static bool canEnterFolder(const QString& path);
    // The system's words for an error it reported (errno on POSIX systems, GetLastError() on
    // Windows), worded to follow "Cannot open FILE: ".
    static QString systemErrorText(int error);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool isOpen() const { return m_descriptor >= 0; }
    Kind kind() const { return m_kind; }
    // Why the file was not opened, worded to follow "Cannot open FILE: ": what it is ("it is
    // a FIFO, not a file") or the system's reason ("Permission denied"). Empty once opened,
    // and after inspect() for a regular file.
    const QString& reason() const { return m_reason; }
    // The open descriptor, still owned here; -1 when the file is not open.
    int descriptor() const { return m_descriptor; }
    // Hands the open descriptor over (to a QFile or a stdio stream), which closes it from then
    // on; -1 when the file is not open.
    int takeDescriptor();

private:
    RegularFile(Kind kind, QString reason, int descriptor = -1);
    static RegularFile refused(const QString& path, int error);
    // What a kind that is no regular file is said to be.
    static QString kindReason(Kind kind);
    static void closeDescriptor(int descriptor);

    Kind m_kind;
    QString m_reason;
    int m_descriptor;
};

}  // namespace platform
