#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <string>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace platform {

namespace {

// The file as it stands now. Each read and each write looks at the file afresh, so what
// another copy of the program wrote in between is seen, as with the private-profile calls.
void load(const QString& path, CSimpleIniA& ini) {
    ini.SetSpaces(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = f.readAll();
    if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
        ini.Reset();
    }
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
    // settings file behind. A file the user may not write is refused, not replaced.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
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

QString IniFile::readString(const QString& section, const QString& ident,
                            const QString& def) const {
    CSimpleIniA ini;
    load(m_fileName, ini);
    const char* v = ini.GetValue(section.toUtf8().constData(), ident.toUtf8().constData(), nullptr);
    return v ? QString::fromUtf8(v) : def;
}

std::int32_t IniFile::readInteger(const QString& section, const QString& ident,
                                  std::int32_t def) const {
    CSimpleIniA ini;
    load(m_fileName, ini);
    const char* v = ini.GetValue(section.toUtf8().constData(), ident.toUtf8().constData(), nullptr);
    if (!v) {
        return def;
    }
    return parseProfileInteger(QString::fromUtf8(v)).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& ident, bool def) const {
    return readInteger(section, ident, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& ident, const QString& value) {
    CSimpleIniA ini;
    load(m_fileName, ini);
    const QByteArray s = section.toUtf8();
    const QByteArray k = ident.toUtf8();
    const QByteArray v = value.toUtf8();
    if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0 || !store(m_fileName, ini)) {
        throw IniWriteError(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
    }
}

void IniFile::writeBool(const QString& section, const QString& ident, bool value) {
    writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace platform
