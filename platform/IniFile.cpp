#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <utility>

#include "platform/RegularFile.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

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
            .arg(path)
            .arg(IniFile::kMaxSize / (1024 * 1024));
    }
    data = std::move(read);
    return {};
}

// The file as the reads see it; the reason as readBytes() gives it, ini then staying empty.
// Writes do not go through the library, which would write the whole file in a layout of its
// own; withValue() below changes the one value in the file's own bytes.
QString load(const QString& path, CSimpleIniA& ini) {
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    QByteArray data;
    const QString why = readBytes(path, data);
    if (why.isEmpty() && ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
        ini.Reset();
    }
    return why;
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

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool sameName(const QByteArray& a, const QByteArray& b) {
    // As the reads compare names: letter case of A to Z aside, byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the file: where its text starts and ends, and where the next line starts.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;   // the line break, or the end of the text
    qsizetype next = 0;  // after the line break
};

// The file's text with one value written, every other byte as it was. The lines are read as
// the reads take them: a line break is CR LF, LF or CR; blanks before a name, around "=" and
// after a value are no part of it; a line that starts with ";" or "#" is a comment; "[name]"
// heads a section; a line without "=" or without a name is passed over. The value goes where
// a read finds the key (the last line of that name in the section, which may be given more
// than once), in place of the old value alone; a key that is new goes after the last entry
// of the section, a section that is new at the end of the file after a blank line. New lines
// end as the file's own lines do. What lies after a NUL byte is never read, so nothing is
// put there.
QByteArray withValue(const QByteArray& text, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) {
    qsizetype limit = text.indexOf('\0');
    if (limit < 0) {
        limit = text.size();
    }
    QByteArray lineBreak;
    bool inSection = false;
    bool lastLineBlank = false;
    std::optional<Line> valueAt;     // the value of the key, blanks around it left out
    std::optional<Line> sectionEnd;  // the last entry of the section, or its heading
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < limit) {
        Line line{pos, pos, pos};
        while (line.end < limit && text[line.end] != '\r' && text[line.end] != '\n') {
            ++line.end;
        }
        line.next = line.end;
        if (line.next < limit) {
            line.next +=
                text[line.next] == '\r' && line.next + 1 < limit && text[line.next + 1] == '\n' ? 2
                                                                                                : 1;
            if (lineBreak.isEmpty()) {
                lineBreak = text.mid(line.end, line.next - line.end);
            }
        }
        pos = line.next;
        qsizetype first = line.start;
        while (first < line.end && isBlank(text[first])) {
            ++first;
        }
        lastLineBlank = first == line.end;
        if (first == line.end || text[first] == ';' || text[first] == '#') {
            continue;
        }
        if (text[first] == '[') {
            const qsizetype close = text.indexOf(']', first);
            if (close < 0 || close >= line.end) {
                continue;
            }
            qsizetype nameStart = first + 1;
            qsizetype nameEnd = close;
            while (nameStart < nameEnd && isBlank(text[nameStart])) {
                ++nameStart;
            }
            while (nameEnd > nameStart && isBlank(text[nameEnd - 1])) {
                --nameEnd;
            }
            inSection = sameName(text.mid(nameStart, nameEnd - nameStart), section);
            if (inSection) {
                sectionEnd = line;
            }
            continue;
        }
        const qsizetype equals = text.indexOf('=', first);
        if (!inSection || equals < 0 || equals >= line.end || equals == first) {
            continue;
        }
        qsizetype nameEnd = equals;
        while (nameEnd > first && isBlank(text[nameEnd - 1])) {
            --nameEnd;
        }
        sectionEnd = line;
        if (sameName(text.mid(first, nameEnd - first), key)) {
            Line v{equals + 1, line.end, line.next};
            while (v.start < v.end && isBlank(text[v.start])) {
                ++v.start;
            }
            while (v.end > v.start && isBlank(text[v.end - 1])) {
                --v.end;
            }
            valueAt = v;
        }
    }
    if (lineBreak.isEmpty()) {
        lineBreak = "\n";
    }
    QByteArray out = text;
    if (valueAt) {
        return out.replace(valueAt->start, valueAt->end - valueAt->start, value);
    }
    const QByteArray entry = key + '=' + value;
    if (sectionEnd) {
        return out.insert(sectionEnd->end, lineBreak + entry);
    }
    QByteArray added;
    if (limit > 0 && text[limit - 1] != '\n' && text[limit - 1] != '\r') {
        added += lineBreak;
        lastLineBlank = false;
    }
    if (limit > 0 && !lastLineBlank) {
        added += lineBreak;
    }
    added += '[' + section + ']' + lineBreak + entry + lineBreak;
    return out.insert(limit, added);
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
    QByteArray text;
    // A file that could not be read is not written over with what little is known.
    if (!readBytes(m_fileName, text).isEmpty() ||
        !store(m_fileName, withValue(text, section.toUtf8(), ident.toUtf8(), value.toUtf8()))) {
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
    }
}

void IniFile::writeBool(const QString& section, const QString& ident, bool value) {
    writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace platform
