#pragma once

#include <QByteArray>
#include <optional>
#include <utility>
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

    // What keeps a value from standing in a line of the file as it is, so that a read would
    // give back other bytes: a line break (what follows it would be read as lines of their
    // own), a NUL byte (nothing after it is read), a blank at either end (the reads drop it).
    enum class Misfit { None, LineBreak, Nul, BlankAtStart, BlankAtEnd };
    static Misfit misfit(const QByteArray& value);
    static bool canHold(const QByteArray& value) { return misfit(value) == Misfit::None; }

    // The text with value written for the key, every other byte as it was: the value in place
    // of the old one, a new key at the end of its section, a new section at the end. Only for
    // a value that canHold() accepts.
    QByteArray withValue(const QByteArray& section, const QByteArray& key,
                         const QByteArray& value) const;

private:
    QByteArray m_text;
};

}  // namespace platform
