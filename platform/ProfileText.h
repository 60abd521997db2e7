#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace platform {

// The bytes of a settings file in the private-profile format: what a read finds in them and
// what a write makes of them, with no file in sight (IniFile reads and writes the file).
// Section and key names are matched without regard to the case of A to Z.
class ProfileText {
public:
    struct Entry {
        QByteArray section;  // spelt as the first heading of the section has it
        QByteArray key;      // spelt as the first line of the key has it
        QByteArray value;    // as a read gives it
    };

    explicit ProfileText(QByteArray text) : m_text(std::move(text)) {}

    const QByteArray& text() const { return m_text; }

    // The value a read finds for the key, or nothing when the section or the key is missing.
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;
    // Every key a read finds, each once, with the value a read gives it.
    std::vector<Entry> entries() const;

    // Whether a value can stand in a line of the file as it is: one that holds a line break
    // cannot, since what follows the break would be read as a line of its own.
    static bool canHold(const QByteArray& value);

    // The text with value written for the key, every other byte as it was: the value in place
    // of the old one, a new key at the end of its section, a new section at the end. Only for
    // a value that canHold() accepts.
    QByteArray withValue(const QByteArray& section, const QByteArray& key,
                         const QByteArray& value) const;

private:
    QByteArray m_text;
};

}  // namespace platform
