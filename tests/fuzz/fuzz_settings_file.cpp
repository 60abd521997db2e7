// Writes one key into arbitrary settings file text and checks, with the reader, what every
// write must keep: the key then reads as the value written, every other key as it read
// before, no key comes or goes, nothing but the old value leaves the text, and writing the
// same value again changes nothing. A value the file cannot hold is not written at all.
//
// The input: byte 0 picks the section and the spelling of its name, byte 1 the key and its
// spelling, byte 2 the length of the value, then the value's bytes; the rest is the file.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

#include "platform/ProfileText.h"

namespace {

void require(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The names the programs write.
const char* const kSections[] = {"Options", "File", "Devices"};
const char* const kKeys[] = {"Retain", "Settings", "Port", "DefaultDir",
                             "COM1",   "COM2",     "COM3", "COM4"};

// A name as the file may spell it: as written, in capitals, in small letters.
QByteArray spelt(const char* name, std::uint8_t how) {
    const QByteArray n(name);
    switch (how % 3) {
        case 1:
            return n.toUpper();
        case 2:
            return n.toLower();
        default:
            return n;
    }
}

QByteArray folded(const QByteArray& name) {
    QByteArray out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

using Keys = std::map<std::pair<QByteArray, QByteArray>, QByteArray>;

// Every key a read finds, by its names as the reads match them.
Keys keysIn(const QByteArray& text) {
    Keys out;
    for (const platform::ProfileText::Entry& e : platform::ProfileText(text).entries()) {
        const bool added =
            out.emplace(std::make_pair(folded(e.section), folded(e.key)), e.value).second;
        require(added);  // each key once
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const QByteArray section = spelt(kSections[data[0] % std::size(kSections)], data[0] / 8);
    const QByteArray key = spelt(kKeys[data[1] % std::size(kKeys)], data[1] / 8);
    const std::size_t valueSize = std::min<std::size_t>(data[2], size - 3);
    const auto* bytes = reinterpret_cast<const char*>(data);
    const QByteArray value(bytes + 3, static_cast<qsizetype>(valueSize));
    const QByteArray text(bytes + 3 + valueSize, static_cast<qsizetype>(size - 3 - valueSize));

    if (!platform::ProfileText::canHold(value)) {
        return 0;
    }
    const platform::ProfileText before(text);
    const QByteArray written = before.withValue(section, key, value);
    const platform::ProfileText after(written);

    // The key has the new value, every other key its old one, and no key came or went.
    const auto read = after.value(section, key);
    require(read && *read == value);
    Keys expected = keysIn(text);
    const auto oldValue = before.value(section, key);
    expected[{folded(section), folded(key)}] = value;
    require(keysIn(written) == expected);

    // What left the text is no more than the old value: the rest stays byte for byte.
    qsizetype same = 0;
    const qsizetype shorter = std::min(text.size(), written.size());
    while (same < shorter && text[same] == written[same]) {
        ++same;
    }
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < shorter - same &&
           text[text.size() - 1 - sameAtEnd] == written[written.size() - 1 - sameAtEnd]) {
        ++sameAtEnd;
    }
    require(text.size() - same - sameAtEnd <= (oldValue ? oldValue->size() : 0));

    // Written again, the same value changes nothing.
    require(after.withValue(section, key, value) == written);
    return 0;
}
