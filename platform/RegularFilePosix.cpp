#include "RegularFile.h"

// Files on POSIX systems: the kind from stat(), opened without waiting and looked at again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

using Kind = RegularFile::Kind;

Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return Kind::Regular;
    }
    if (S_ISDIR(mode)) {
        return Kind::Directory;
    }
    if (S_ISFIFO(mode)) {
        return Kind::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Kind::Device;
    }
    if (S_ISSOCK(mode)) {
        return Kind::Socket;
    }
    return Kind::Refused;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The descriptor was opened without waiting; reads and writes from here on wait as usual.
void clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

}  // namespace

void RegularFile::closeDescriptor(int descriptor) {
    ::close(descriptor);
}

QString RegularFile::systemErrorText(int error) {
    return systemReason(error);
}

RegularFile RegularFile::refused(const QString& path, int error) {
    if (error == ELOOP) {
        return {Kind::SymlinkLoop, kindReason(Kind::SymlinkLoop)};
    }
    // A kind that is no file wins over the system's reason for refusing it.
    const RegularFile now = inspect(path);
    if (now.m_kind != Kind::Regular && now.m_kind != Kind::Missing) {
        return {now.m_kind, now.m_reason};
    }
    const bool missing = error == ENOENT || error == ENOTDIR;
    return {missing ? Kind::Missing : Kind::Refused, systemReason(error)};
}

RegularFile RegularFile::inspect(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        if (error == ELOOP) {
            return {Kind::SymlinkLoop, kindReason(Kind::SymlinkLoop)};
        }
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {missing ? Kind::Missing : Kind::Refused, systemReason(error)};
    }
    const Kind kind = kindOf(st.st_mode);
    return {kind, kind == Kind::Regular ? QString() : kindReason(kind)};
}

namespace {

// What was opened, looked at once more: the path may have been given to another file
// between the first look and the open.
RegularFile::Kind openedKind(int fd, RegularFile::Terminal terminal) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return Kind::Refused;
    }
    const Kind kind = kindOf(st.st_mode);
    if (kind == Kind::Device && S_ISCHR(st.st_mode) && terminal == RegularFile::Terminal::Allowed &&
        ::isatty(fd)) {
        return Kind::Regular;
    }
    return kind;
}

}  // namespace

RegularFile RegularFile::openForReading(const QString& path) {
    RegularFile seen = inspect(path);
    if (seen.m_kind != Kind::Regular) {
        return seen;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refused(path, errno);
    }
    const Kind kind = openedKind(fd, Terminal::Refused);
    if (kind != Kind::Regular) {
        ::close(fd);
        return {kind, kindReason(kind)};
    }
    clearNonBlocking(fd);
    return {Kind::Regular, QString(), fd};
}

RegularFile RegularFile::openForWriting(const QString& path, Terminal terminal) {
    RegularFile seen = inspect(path);
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (seen.m_kind == Kind::Regular || seen.m_kind == Kind::Missing) {
        flags |= O_CREAT | O_TRUNC;
    } else if (!(seen.m_kind == Kind::Device && terminal == Terminal::Allowed)) {
        return seen;
    }
    // A device is opened only to ask whether it is a terminal; it is neither created nor
    // emptied.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        return refused(path, errno);
    }
    const Kind kind = openedKind(fd, terminal);
    if (kind != Kind::Regular) {
        ::close(fd);
        return {kind, kindReason(kind)};
    }
    clearNonBlocking(fd);
    return {Kind::Regular, QString(), fd};
}

bool RegularFile::canEnterFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(name.constData(), X_OK) == 0;
}

}  // namespace platform
