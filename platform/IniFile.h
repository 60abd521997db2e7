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
// exactly as given. Reads never fail: a missing file, section or key gives the default.
// Every write goes to the file at once, so a write that fails leaves the earlier ones in
// place. The file keeps its order and its comments through writes.
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& ident, const QString& def) const;
    // An on/off value read as a whole number: zero is off, any other number on; anything that
    // is not a whole number gives the default.
    bool readBool(const QString& section, const QString& ident, bool def) const;
    std::int32_t readInteger(const QString& section, const QString& ident, std::int32_t def) const;

    // Throw IniWriteError when the file cannot be written.
    void writeString(const QString& section, const QString& ident, const QString& value);
    void writeBool(const QString& section, const QString& ident, bool value);

private:
    QString m_fileName;
};

// The whole-number rule of the settings file: leading blanks skipped, an optional sign, then
// decimal digits, or hexadecimal digits after "0x", "0X" or "$"; nothing may follow. A
// decimal number outside the 32-bit signed range, or a hexadecimal one above 32 bits, is not a
// number. Returns nothing for text that is not a number.
std::optional<std::int32_t> parseProfileInteger(const QString& text);

}  // namespace platform
