#include "ProfileText.h"

#include <utility>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace platform {

namespace {

// The text as the reads take it. Writes do not go through the library, which would write the
// whole file in a layout of its own; withValue() changes the one value in the text's own
// bytes.
void load(const QByteArray& text, CSimpleIniA& ini) {
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    if (ini.LoadData(text.constData(), static_cast<size_t>(text.size())) < 0) {
        ini.Reset();
    }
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
QByteArray withValueIn(const QByteArray& text, const QByteArray& section, const QByteArray& key,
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

}  // namespace

std::optional<QByteArray> ProfileText::value(const QByteArray& section,
                                             const QByteArray& key) const {
    CSimpleIniA ini;
    load(m_text, ini);
    const char* v = ini.GetValue(section.constData(), key.constData(), nullptr);
    if (!v) {
        return std::nullopt;
    }
    return QByteArray(v);
}

std::vector<ProfileText::Entry> ProfileText::entries() const {
    CSimpleIniA ini;
    load(m_text, ini);
    std::vector<Entry> out;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& s : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(s.pItem, keys);
        for (const auto& k : keys) {
            out.push_back({QByteArray(s.pItem), QByteArray(k.pItem),
                           QByteArray(ini.GetValue(s.pItem, k.pItem, ""))});
        }
    }
    return out;
}

bool ProfileText::canHold(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n');
}

QByteArray ProfileText::withValue(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& value) const {
    return withValueIn(m_text, section, key, value);
}

}  // namespace platform
