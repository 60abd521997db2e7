#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// A file name from the command line comes as bytes; inside the programs it is text, and is
// turned back into bytes (QFile::encodeName) when the file is opened. Bytes that are not a
// valid character do not survive that round trip, so the text would name another file or
// none: such a name is refused as unreadable rather than reported as missing.

// The name as text, or nothing when its bytes do not come back from the text unchanged.
std::optional<QString> fileNameText(const QByteArray& bytes);

// The name for a message: what decodes is shown as it is, every other byte (and every
// control character) as \xHH.
QString escapedFileName(const QByteArray& bytes);

}  // namespace platform
