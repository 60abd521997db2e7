/*
 * Owns at most one open descriptor, with -1 meaning none, and passes it on by move or by explicit
 * release so that it is closed once.
 */
#include "RegularFile.h"

#include <utility>

// What every system shares; inspecting and opening live in RegularFilePosix.cpp and
// RegularFileWindows.cpp.
namespace platform {

RegularFile::RegularFile(Kind kind, QString reason, int descriptor)
    : m_kind(kind), m_reason(std::move(reason)), m_descriptor(descriptor) {}

// The source keeps its kind but loses its descriptor, so afterwards isOpen() tells whether it
// holds a file, not kind().
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_kind(other.m_kind),
      m_reason(std::move(other.m_reason)),
      m_descriptor(std::exchange(other.m_descriptor, -1)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_descriptor >= 0) {
            closeDescriptor(m_descriptor);
        }
        m_kind = other.m_kind;
        m_reason = std::move(other.m_reason);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (m_descriptor >= 0) {
        closeDescriptor(m_descriptor);
    }
}

// The destructor then finds -1 and closes nothing; a second call returns -1.
int RegularFile::takeDescriptor() {
    return std::exchange(m_descriptor, -1);
}

QString RegularFile::kindReason(Kind kind) {
    switch (kind) {
        case Kind::Directory:
            return QStringLiteral("it is a directory, not a file");
        case Kind::Fifo:
            return QStringLiteral("it is a FIFO (a named pipe), not a file");
        case Kind::Device:
            return QStringLiteral("it is a device, not a file");
        case Kind::Socket:
            return QStringLiteral("it is a socket, not a file");
        case Kind::SymlinkLoop:
            return QStringLiteral("it is a symbolic link that leads round in a loop");
        case Kind::Regular:
        case Kind::Missing:
        case Kind::Refused:
            break;
    }
    // Refused gets here when a file was opened but its kind could not be told, so there is no
    // system reason to quote.
    return QStringLiteral("it is not a regular file");
}

}  // namespace platform
