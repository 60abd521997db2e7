#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <utility>

#include "platform/ProfileText.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

// The file's bytes as they stand now. Each read and each write looks at the file afresh, so
// what another copy of the program wrote in between is seen, as with the private-profile
// calls. Empty when the file could be used (a missing one can, and gives no bytes), else why
// not; data then stays empty.
QString readBytes(const QString& path, QByteArray& data) {
    data.clear();
    platform::RegularFile file = platform::RegularFile::openForReading(path);
    if (!file.isOpen()) {
        return file.kind() == platform::RegularFile::Kind::Missing
                   ? QString()
                   : QStringLiteral("Cannot read the settings file %1: %2")
                         .arg(path, file.reason());
    }
    QFile f;
    if (!f.open(file.takeDescriptor(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return QStringLiteral("Cannot read the settings file %1: %2").arg(path, f.errorString());
    }
    QByteArray read = f.read(IniFile::kMaxSize + 1);
    if (f.error() != QFileDevice::NoError) {
        return QStringLiteral("Cannot read the settings file %1: %2").arg(path, f.errorString());
    }
    if (read.size() > IniFile::kMaxSize) {
        return QStringLiteral(
                   "Cannot read the settings file %1: it is larger than %2 MiB, too large for a "
                   "settings file")
            .arg(path, QString::number(IniFile::kMaxSize / (1024 * 1024)));
    }
    data = std::move(read);
    return {};
}

// Only a regular file, or none, is written over: anything else at the path stays as it is.
bool writable(const QString& path) {
    const auto kind = platform::RegularFile::inspect(path).kind();
    return kind == platform::RegularFile::Kind::Regular ||
           kind == platform::RegularFile::Kind::Missing;
}

// A value as the program reads it: at most the first kMaxValueLength characters.
QString readValue(const QByteArray& value) {
    QString text = QString::fromUtf8(value);
    if (text.size() > IniFile::kMaxValueLength) {
        text.truncate(IniFile::kMaxValueLength);
        // A character beyond the basic plane takes two halves; half of one is no character.
        if (text.back().isHighSurrogate()) {
            text.chop(1);
        }
    }
    return text;
}

bool store(const QString& path, const QByteArray& text) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    // Written beside the file and renamed over it: a crash in the middle never leaves half a
    // settings file behind. A file the user may not write is refused, not replaced, and so is
    // anything that is no regular file, looked at again just before the rename.
    if (!writable(path)) {
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(text) != text.size() || !writable(path)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9') {
        v = u - '0';
    } else if (u >= 'a' && u <= 'f') {
        v = u - 'a' + 10;
    } else if (u >= 'A' && u <= 'F') {
        v = u - 'A' + 10;
    }
    return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> parseProfileInteger(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n) {
        return std::nullopt;
    }
    // Decimal numbers must fit the signed range; hexadecimal ones may use all 32 bits.
    const std::uint64_t limit =
        base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (value > limit) {
            return std::nullopt;
        }
    }
    const auto bits = static_cast<std::uint32_t>(negative ? (0u - static_cast<std::uint32_t>(value))
                                                          : static_cast<std::uint32_t>(value));
    return static_cast<std::int32_t>(bits);
}

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString IniFile::problem() const {
    QByteArray data;
    const QString why = readBytes(m_fileName, data);
    return why.isEmpty() ? why
                         : why + QStringLiteral(
                                     "\nThe default settings are used, and the file is left as it "
                                     "is.");
}

std::optional<QString> IniFile::read(const QString& section, const QString& ident) const {
    QByteArray data;
    readBytes(m_fileName, data);
    const std::optional<QByteArray> v = ProfileText(data).value(section.toUtf8(), ident.toUtf8());
    if (!v) {
        return std::nullopt;
    }
    return readValue(*v);
}

QString IniFile::readString(const QString& section, const QString& ident,
                            const QString& def) const {
    return read(section, ident).value_or(def);
}

std::int32_t IniFile::readInteger(const QString& section, const QString& ident,
                                  std::int32_t def) const {
    const std::optional<QString> v = read(section, ident);
    return v ? parseProfileInteger(*v).value_or(def) : def;
}

bool IniFile::readBool(const QString& section, const QString& ident, bool def) const {
    return readInteger(section, ident, def ? 1 : 0) != 0;
}

QString IniFile::unheld(const QString& value) {
    switch (ProfileText::misfit(value.toUtf8())) {
        case ProfileText::Misfit::None:
            break;
        case ProfileText::Misfit::LineBreak:
            return QStringLiteral("holds a line break");
        case ProfileText::Misfit::Nul:
            return QStringLiteral("holds a NUL character");
        case ProfileText::Misfit::BlankAtStart:
            return QStringLiteral("starts with a blank");
        case ProfileText::Misfit::BlankAtEnd:
            return QStringLiteral("ends with a blank");
    }
    return {};
}

bool IniFile::writeString(const QString& section, const QString& ident, const QString& value) {
    if (!canHold(value)) {
        return false;
    }
    QByteArray text;
    // A file that could not be read is not written over with what little is known.
    if (!readBytes(m_fileName, text).isEmpty() ||
        !store(m_fileName,
               ProfileText(text).withValue(section.toUtf8(), ident.toUtf8(), value.toUtf8()))) {
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
    }
    return true;
}

void IniFile::writeBool(const QString& section, const QString& ident, bool value) {
    writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace platform
