#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace platform {

// A write to a settings file that the system refused. Its text is the one the unhandled-error
// report shows: "Unable to write to <file>".
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file in the private-profile format: sections in square brackets, key=value
// entries. Section and key names are matched without regard to case; values are written
// exactly as given, unless the file cannot hold them (canHold), and read as at most
// kMaxValueLength characters. Reads never fail: a missing file, section or key gives the
// default. Every write goes to the file at once, so a write that fails leaves the earlier ones
// in place. A write changes the bytes of the value it
// writes and nothing else: a file laid out by hand keeps its blanks around "=", its blank
// lines, comments, order, line ends and every section and key the program does not know. A
// key that is new goes at the end of its section, a section that is new at the end of the
// file.
//
// A file that is no regular file (a directory, a FIFO, a device), that cannot be read or
// that is larger than kMaxSize is not read at all: reads give the defaults, and every write
// is refused, so it is never replaced by a file of defaults.
class IniFile {
public:
    // No settings file comes anywhere near this; a bigger file is not one.
    static constexpr qint64 kMaxSize = 1024 * 1024;
    // A value is read as at most this many characters: a longer one is cut there.
    static constexpr int kMaxValueLength = 255;

    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // Why the file cannot serve as the settings file, for a message at the program's start:
    // what it is, or that it cannot be read or is too large, and that the defaults are used.
    // Empty when it can serve; a missing file can (the first write makes it).
    QString problem() const;

    QString readString(const QString& section, const QString& ident, const QString& def) const;
    // An on/off value read as a whole number: zero is off, any other number on; anything that
    // is not a whole number gives the default.
    bool readBool(const QString& section, const QString& ident, bool def) const;
    std::int32_t readInteger(const QString& section, const QString& ident, std::int32_t def) const;

    // Empty when the file can hold the value as it is; else what keeps it out, as said of a
    // name: "holds a line break" (what follows the break would be read as lines of their
    // own), "holds a NUL character" (nothing after it is read), "starts with a blank" or "ends
    // with a blank" (the reads drop the blanks around a value).
    static QString unheld(const QString& value);
    static bool canHold(const QString& value) { return unheld(value).isEmpty(); }

    // A value the file cannot hold is not written: the file keeps what it had, and the result
    // is false. Throw IniWriteError when the file cannot be written.
    bool writeString(const QString& section, const QString& ident, const QString& value);
    void writeBool(const QString& section, const QString& ident, bool value);

private:
    // The value as a read gives it (at most kMaxValueLength characters), or nothing.
    std::optional<QString> read(const QString& section, const QString& ident) const;

    QString m_fileName;
};

// The whole-number rule of the settings file: leading blanks skipped, an optional sign, then
// decimal digits, or hexadecimal digits after "0x", "0X" or "$"; nothing may follow. A
// decimal number outside the 32-bit signed range, or a hexadecimal one above 32 bits, is not a
// number. Returns nothing for text that is not a number.
std::optional<std::int32_t> parseProfileInteger(const QString& text);

}  // namespace platform
