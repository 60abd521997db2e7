/*
 * Tests bytes by a round trip through QFile's decoding and encoding: what does not come back the
 * same is no valid text. One function refuses such a name whole, the other walks it and escapes
 * only the bytes that fail.
 */
#include "FileName.h"

#include <QFile>

namespace platform {

std::optional<QString> fileNameText(const QByteArray& bytes) {
    QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes) {
        return std::nullopt;
    }
    return text;
}

namespace {

// The length of the valid character that starts at bytes[i], or 0 when none does.
int characterLength(const QByteArray& bytes, int i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    // No lead byte (0x80 to 0xBF, say), or a character cut off by the end of the name.
    if (length == 0 || i + length > bytes.size()) {
        return 0;
    }
    const QByteArray one = bytes.mid(i, length);
    return QFile::encodeName(QFile::decodeName(one)) == one ? length : 0;
}

}  // namespace

QString escapedFileName(const QByteArray& bytes) {
    QString shown;
    for (int i = 0; i < bytes.size();) {
        const int length = characterLength(bytes, i);
        const auto first = static_cast<unsigned char>(bytes[i]);
        if (length == 0 || first < 0x20 || first == 0x7F || first == '\\') {
            // The backslash is escaped too, so a \x in the result is never part of the name
            // itself: the bytes 61 FF 0A give a\xFF\x0A.
            shown += QStringLiteral("\\x") +
                     QString::number(first, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        } else {
            shown += QFile::decodeName(bytes.mid(i, length));
            i += length;
        }
    }
    return shown;
}

}  // namespace platform
