#include "RegularFile.h"

// Files on Windows. What is no file here is a folder, a device name (NUL, CON, COM1, ... in
// any folder and with any extension, or a path in the device namespace \\.\) or a pipe
// (\\.\pipe\...). A device is told by its name before anything opens it, since opening a COM
// port can switch its lines; what was opened is looked at once more (GetFileType). Files are
// read and written as bytes: in the C runtime's text mode CR LF would become LF and a Ctrl-Z
// would end a read.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

using Kind = RegularFile::Kind;

QString systemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                                : QStringLiteral("system error %1").arg(error);
    ::LocalFree(text);
    // The system's sentences end with a full stop; ours follow "Cannot open FILE: ".
    if (reason.endsWith(QLatin1Char('.'))) {
        reason.chop(1);
    }
    return reason;
}

bool isMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

// The device names that stand for a device in every folder, whatever follows a dot.
bool isReservedDeviceName(const QString& path) {
    QString base = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base.truncate(dot);
    }
    while (base.endsWith(QLatin1Char(' ')) || base.endsWith(QLatin1Char(':'))) {
        base.chop(1);
    }
    base = base.toUpper();
    static const QStringList fixed = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base)) {
        return true;
    }
    return base.size() == 4 &&
           (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
}

// A path in the device namespace: \\.\COM12, \\.\pipe\name, \\?\GLOBALROOT\Device\...; a
// \\?\ path to a drive or a share is a file path.
Kind namespaceKind(const QString& path) {
    const QString p = QDir::toNativeSeparators(path);
    if (p.startsWith(QLatin1String("\\\\.\\"))) {
        return p.mid(4).startsWith(QLatin1String("pipe\\"), Qt::CaseInsensitive) ? Kind::Fifo
                                                                                 : Kind::Device;
    }
    if (p.startsWith(QLatin1String("\\\\?\\"))) {
        const QString rest = p.mid(4);
        const bool drive = rest.size() >= 2 && rest.at(1) == QLatin1Char(':');
        if (!drive && !rest.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive)) {
            return Kind::Device;
        }
    }
    return Kind::Regular;
}

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

Kind kindOfHandle(HANDLE handle) {
    switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
            return Kind::Regular;
        case FILE_TYPE_PIPE:
            return Kind::Fifo;
        case FILE_TYPE_CHAR:
            return Kind::Device;
        default:
            return Kind::Refused;
    }
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

bool isConsoleName(const QString& path) {
    const QString base = QFileInfo(QDir::fromNativeSeparators(path)).fileName().toUpper();
    return base == QLatin1String("CON") || base == QLatin1String("CONOUT$");
}

}  // namespace

void RegularFile::closeDescriptor(int descriptor) {
    ::_close(descriptor);
}

QString RegularFile::systemErrorText(int error) {
    return systemReason(static_cast<DWORD>(error));
}

RegularFile RegularFile::refused(const QString& path, int error) {
    // A kind that is no file wins over the system's reason for refusing it.
    const RegularFile now = inspect(path);
    if (now.m_kind != Kind::Regular && now.m_kind != Kind::Missing) {
        return {now.m_kind, now.m_reason};
    }
    const DWORD code = static_cast<DWORD>(error);
    return {isMissingError(code) ? Kind::Missing : Kind::Refused, systemReason(code)};
}

RegularFile RegularFile::inspect(const QString& path) {
    const Kind named = namespaceKind(path);
    if (named != Kind::Regular) {
        return {named, kindReason(named)};
    }
    if (isReservedDeviceName(path)) {
        return {Kind::Device, kindReason(Kind::Device)};
    }
    const DWORD attributes = ::GetFileAttributesW(nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return {isMissingError(error) ? Kind::Missing : Kind::Refused, systemReason(error)};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return {Kind::Directory, kindReason(Kind::Directory)};
    }
    return {Kind::Regular, QString()};
}

namespace {

// The handle as a descriptor of the C runtime in binary mode, which closes the handle from
// then on; -1 (and the handle closed) when the runtime has no descriptor left.
int descriptorOf(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
    }
    return fd;
}

}  // namespace

RegularFile RegularFile::openForReading(const QString& path) {
    RegularFile seen = inspect(path);
    if (seen.m_kind != Kind::Regular) {
        return seen;
    }
    const HANDLE handle = ::CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return refused(path, static_cast<int>(::GetLastError()));
    }
    const Kind kind = kindOfHandle(handle);
    if (kind != Kind::Regular) {
        ::CloseHandle(handle);
        return {kind, kindReason(kind)};
    }
    const int fd = descriptorOf(handle, _O_RDONLY);
    if (fd < 0) {
        return {Kind::Refused, QStringLiteral("too many open files")};
    }
    return {Kind::Regular, QString(), fd};
}

RegularFile RegularFile::openForWriting(const QString& path, Terminal terminal) {
    RegularFile seen = inspect(path);
    const bool console =
        seen.m_kind == Kind::Device && terminal == Terminal::Allowed && isConsoleName(path);
    if (seen.m_kind != Kind::Regular && seen.m_kind != Kind::Missing && !console) {
        return seen;
    }
    // The console is opened as it is; a file is created or emptied.
    const HANDLE handle =
        ::CreateFileW(console ? L"CONOUT$" : nativePath(path).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      console ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return refused(path, static_cast<int>(::GetLastError()));
    }
    const Kind kind = console && isConsole(handle) ? Kind::Regular : kindOfHandle(handle);
    if (kind != Kind::Regular) {
        ::CloseHandle(handle);
        return {kind, kindReason(kind)};
    }
    const int fd = descriptorOf(handle, 0);
    if (fd < 0) {
        return {Kind::Refused, QStringLiteral("too many open files")};
    }
    return {Kind::Regular, QString(), fd};
}

bool RegularFile::canEnterFolder(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(nativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
