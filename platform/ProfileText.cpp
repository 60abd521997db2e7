#include "ProfileText.h"

#include <optional>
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

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

bool isSpace(char c) {
    return isBlank(c) || isBreak(c);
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

// The text with one value written, every other byte as it was. The text is scanned as the
// reads take it, rule for rule (fuzz_settings_file holds the two together):
// - a line break is CR LF, LF or CR, and blanks and line breaks before anything else are
//   passed over; what lies after a NUL byte is never read, so nothing is put there;
// - a line that starts with ";" or "#" is a comment;
// - "[" heads a section: blanks and line breaks after it are passed over, the name runs to
//   "]" without the blanks before it, and the rest of that line is passed over. A "[" whose
//   name meets the end of a line first heads no section, and the entries after it belong to
//   none until the next heading;
// - any other line is an entry when it holds "=" after a name: the name up to "=" without
//   the blanks before it, the value from after "=" to the line's end without the blanks
//   around it; a line without "=" is passed over.
// The value goes where a read finds the key (the last line of that name in the section, which
// may be given more than once), in place of the old value alone. A key that is new goes after
// the last entry of the section (or its heading); a section that is new at the end of the
// text, after a blank line, unless the text ends in a "[" with nothing but blanks and line
// breaks after it, which would take the new heading for its name: then before that line. New
// lines end as the text's first line does.
QByteArray withValueIn(const QByteArray& text, const QByteArray& section, const QByteArray& key,
                       const QByteArray& value) {
    qsizetype limit = text.indexOf('\0');
    if (limit < 0) {
        limit = text.size();
    }
    const qsizetype begin = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    auto lineEnd = [&](qsizetype p) {
        while (p < limit && !isBreak(text[p])) {
            ++p;
        }
        return p;
    };

    bool inSection = false;
    std::optional<std::pair<qsizetype, qsizetype>> valueAt;  // where the value stands
    std::optional<qsizetype> sectionEnd;   // the end of the section's last entry or heading
    std::optional<qsizetype> openHeading;  // the "[" that would take in what is added
    qsizetype p = begin;
    for (;;) {
        while (p < limit && isSpace(text[p])) {
            ++p;
        }
        if (p >= limit) {
            break;
        }
        if (text[p] == ';' || text[p] == '#') {
            p = lineEnd(p);
            continue;
        }
        if (text[p] == '[') {
            const qsizetype open = p++;
            while (p < limit && isSpace(text[p])) {
                ++p;
            }
            const qsizetype nameStart = p;
            while (p < limit && text[p] != ']' && !isBreak(text[p])) {
                ++p;
            }
            if (p >= limit || text[p] != ']') {
                inSection = false;
                if (nameStart >= limit) {
                    openHeading = open;
                }
                continue;
            }
            qsizetype nameEnd = p;
            while (nameEnd > nameStart && isBlank(text[nameEnd - 1])) {
                --nameEnd;
            }
            inSection = sameName(text.mid(nameStart, nameEnd - nameStart), section);
            p = lineEnd(p);
            if (inSection) {
                sectionEnd = p;
            }
            continue;
        }
        const qsizetype nameStart = p;
        while (p < limit && text[p] != '=' && !isBreak(text[p])) {
            ++p;
        }
        if (p >= limit || text[p] != '=') {
            continue;
        }
        if (p == nameStart) {
            p = lineEnd(p);
            continue;
        }
        qsizetype nameEnd = p;
        while (nameEnd > nameStart && isBlank(text[nameEnd - 1])) {
            --nameEnd;
        }
        ++p;
        while (p < limit && isBlank(text[p])) {
            ++p;
        }
        const qsizetype valueStart = p;
        p = lineEnd(p);
        qsizetype valueEnd = p;
        while (valueEnd > valueStart && isBlank(text[valueEnd - 1])) {
            --valueEnd;
        }
        if (inSection) {
            sectionEnd = p;
            if (sameName(text.mid(nameStart, nameEnd - nameStart), key)) {
                valueAt = {valueStart, valueEnd};
            }
        }
    }

    QByteArray out = text;
    if (valueAt) {
        return out.replace(valueAt->first, valueAt->second - valueAt->first, value);
    }
    QByteArray lineBreak = "\n";
    const qsizetype firstBreak = lineEnd(begin);
    if (firstBreak < limit) {
        lineBreak =
            text[firstBreak] == '\r' && firstBreak + 1 < limit && text[firstBreak + 1] == '\n'
                ? QByteArray("\r\n")
                : QByteArray(1, text[firstBreak]);
    }
    const QByteArray entry = key + '=' + value;
    if (sectionEnd) {
        return out.insert(*sectionEnd, lineBreak + entry);
    }
    // Where the new section goes: the end of the text, or the start of the line of a "["
    // that would take it in. Whatever stands before that line ends with a line break.
    qsizetype at = limit;
    if (openHeading) {
        at = *openHeading;
        while (at > begin && !isBreak(text[at - 1])) {
            --at;
        }
    }
    // Whether the line before `at` is blank (or there is none).
    auto blankLineBefore = [&](qsizetype end) {
        if (end <= begin) {
            return true;
        }
        qsizetype q = end - 1;  // the line break that ends that line
        if (text[q] == '\n' && q > begin && text[q - 1] == '\r') {
            --q;
        }
        for (qsizetype r = q - 1; r >= begin && !isBreak(text[r]); --r) {
            if (!isBlank(text[r])) {
                return false;
            }
        }
        return true;
    };
    QByteArray added;
    if (at > begin && !isBreak(text[at - 1])) {
        added += lineBreak + lineBreak;
    } else if (!blankLineBefore(at)) {
        added += lineBreak;
    }
    added += '[' + section + ']' + lineBreak + entry + lineBreak;
    return out.insert(at, added);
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

ProfileText::Misfit ProfileText::misfit(const QByteArray& value) {
    if (value.contains('\r') || value.contains('\n')) {
        return Misfit::LineBreak;
    }
    if (value.contains('\0')) {
        return Misfit::Nul;
    }
    if (!value.isEmpty() && isBlank(value.front())) {
        return Misfit::BlankAtStart;
    }
    if (!value.isEmpty() && isBlank(value.back())) {
        return Misfit::BlankAtEnd;
    }
    return Misfit::None;
}

QByteArray ProfileText::withValue(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& value) const {
    return withValueIn(m_text, section, key, value);
}

}  // namespace platform
