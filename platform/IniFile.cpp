#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <string>

#include "platform/RegularFile.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace platform {

namespace {

// The file as it stands now. Each read and each write looks at the file afresh, so what
// another copy of the program wrote in between is seen, as with the private-profile calls.
// Empty when the file could be used (a missing one can), else why not; ini then stays empty.
QString load(const QString& path, CSimpleIniA& ini) {
    ini.SetSpaces(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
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
    const QByteArray data = f.read(IniFile::kMaxSize + 1);
    if (f.error() != QFileDevice::NoError) {
        return QStringLiteral("Cannot read the settings file %1: %2").arg(path, f.errorString());
    }
    if (data.size() > IniFile::kMaxSize) {
        return QStringLiteral(
                   "Cannot read the settings file %1: it is larger than %2 MiB, too large for a "
                   "settings file")
            .arg(path)
            .arg(IniFile::kMaxSize / (1024 * 1024));
    }
    if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
        ini.Reset();
    }
    return {};
}

// Only a regular file, or none, is written over: anything else at the path stays as it is.
bool writable(const QString& path) {
    const auto kind = platform::RegularFile::inspect(path).kind();
    return kind == platform::RegularFile::Kind::Regular ||
           kind == platform::RegularFile::Kind::Missing;
}

// A value as the program reads it: at most the first kMaxValueLength characters.
QString readValue(const char* value) {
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

// The library sets sections and comments apart with blank lines of its own; keep at most one
// blank line in a row and none right under a section name, so the file stays as compact as a
// hand-written one and does not change shape from one write to the next.
std::string compact(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    bool lastBlank = true;  // no blank lines at the top
    bool afterSection = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const bool blank = line.empty();
        if (blank && (lastBlank || afterSection)) {
            continue;
        }
        out += line;
        out += '\n';
        lastBlank = blank;
        afterSection = !line.empty() && line.front() == '[';
    }
    return out;
}

bool store(const QString& path, const CSimpleIniA& ini) {
    std::string saved;
    if (ini.Save(saved) < 0) {
        return false;
    }
    const std::string text = compact(saved);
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
    if (out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !writable(path)) {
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
    CSimpleIniA ini;
    const QString why = load(m_fileName, ini);
    return why.isEmpty() ? why
                         : why + QStringLiteral(
                                     "\nThe default settings are used, and the file is left as it "
                                     "is.");
}

QString IniFile::readString(const QString& section, const QString& ident,
                            const QString& def) const {
    CSimpleIniA ini;
    load(m_fileName, ini);
    const char* v = ini.GetValue(section.toUtf8().constData(), ident.toUtf8().constData(), nullptr);
    return v ? readValue(v) : def;
}

std::int32_t IniFile::readInteger(const QString& section, const QString& ident,
                                  std::int32_t def) const {
    CSimpleIniA ini;
    load(m_fileName, ini);
    const char* v = ini.GetValue(section.toUtf8().constData(), ident.toUtf8().constData(), nullptr);
    if (!v) {
        return def;
    }
    return parseProfileInteger(readValue(v)).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& ident, bool def) const {
    return readInteger(section, ident, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& ident, const QString& value) {
    CSimpleIniA ini;
    // A file that could not be read is not written over with what little is known.
    const bool usable = load(m_fileName, ini).isEmpty();
    const QByteArray s = section.toUtf8();
    const QByteArray k = ident.toUtf8();
    const QByteArray v = value.toUtf8();
    if (!usable || ini.SetValue(s.constData(), k.constData(), v.constData()) < 0 ||
        !store(m_fileName, ini)) {
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
    }
}

void IniFile::writeBool(const QString& section, const QString& ident, bool value) {
    writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace platform
