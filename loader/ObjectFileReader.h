#pragma once

#include <QByteArray>
#include <QString>

namespace loader {

// Reads an object file whole, by its bare name from the folder given, as the exchange needs
// it: the whole text is checked before any of it goes to the radio.
class ObjectFileReader {
public:
    // Missing: nothing by that name. NotOpened: something is there but was not opened: it is
    // no regular file (a directory, a FIFO, a device, a loop of links) or the system refused
    // it.
    enum class Result { Ok, Missing, NotOpened, TooLarge };

    // No object file comes anywhere near this; a bigger file is not one.
    static constexpr qint64 kMaxSize = 16 * 1024 * 1024;

    // Reads name into text. A file that is missing or cannot be opened gives Missing or
    // NotOpened and, in whyNot, what it is or the system's reason; a failure while reading it
    // (after it was opened) is an input/output failure of the platform and is thrown as
    // platform::InOutError.
    static Result read(const QString& folder, const QString& name, QByteArray& text,
                       QString* whyNot = nullptr);
    // "RADIO.OBJ: the file is larger than 16 MiB, too large for an object file".
    static QString tooLargeText(const QString& name);
};

}  // namespace loader
