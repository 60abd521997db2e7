/*
 * Plays the radio as a state machine driven only by the bytes and times it is given. receive()
 * passes each byte to the handler of the current state, which leads from the keypad through
 * wake-up, sync, acknowledge and boot code to the writing of pages. Nothing here waits: a reply is
 * handed to the sender at once, with a time that may lie ahead, and m_busyUntil marks the span in
 * which the radio cannot listen. Faults are looked up at the points where they change the course.
 * Only a power cycle leads back to the keypad.
 */
#include "RadioModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace radiosim {

using platform::ms;
using platform::TimeNs;

namespace {

struct FaultInfo {
    Fault fault;
    const char* name;
    bool takesArgument;
};

// The one table behind the four lookups below. A fault without a row would be named "?", could not
// be found by name and would be absent from allFaults(), whose order is the order of these rows.
const FaultInfo kFaults[] = {
    {Fault::Silent, "silent", false},
    {Fault::AlreadyInLoader, "already-in-loader", false},
    {Fault::WrongWakeReply, "wrong-wake-reply", false},
    {Fault::WrongHandshake, "wrong-handshake", false},
    {Fault::NoReadyAfterBoot, "no-ready", false},
    {Fault::BbOnceOnHeader, "bb-once-header", true},
    {Fault::BbOnceOnData, "bb-once-data", true},
    {Fault::CcOnceOnHeader, "cc-once-header", true},
    {Fault::CcOnceOnData, "cc-once-data", true},
    {Fault::NoHeaderAck, "no-header-ack", true},
    {Fault::NoDataAck, "no-data-ack", true},
    {Fault::LateAnswers, "late", true},
    {Fault::CablePulled, "cable-pulled", true},
    {Fault::AnswersAtOnce, "answers-at-once", false},
    {Fault::StrayByte, "stray-byte", true},
};

// The sync the PC sends after the wake reply, and the loader's answer to it.
constexpr std::uint8_t kSync[] = {0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                  0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
constexpr std::uint8_t kSyncAnswer[] = {0x02, 0x06, 0xFA, 0x03};
// Has to be as long as kSyncAnswer, whose size loaderAwake() uses for sending either of them.
constexpr std::uint8_t kWrongSyncAnswer[] = {0x02, 0x15, 0xFA, 0x03};
// What the PC acknowledges the sync answer with before the boot code.
constexpr std::uint8_t kSyncAck[] = {0x02, 0x00, 0x00, 0x03};
// Only opens the transfer: it is neither stored nor counted among the kBootCodeSize bytes.
constexpr std::uint8_t kBootStart = 0xFF;

// 'q', 'D' and the wake-up byte must stay out of this set, because normal() gives them meanings of
// their own.
bool isKeyCode(std::uint8_t b) {
    return (b >= '0' && b <= '9') || b == '*' || b == '#' || b == 'u' || b == 'd' || b == 'l' ||
           b == 'r' || b == 'e' || b == 's' || b == 'c' || b == 'y' || b == 'g';
}

std::string hex(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Cuts as well as fills, so the result has exactly n characters whatever comes in.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace

const char* faultName(Fault f) {
    for (const auto& info : kFaults) {
        if (info.fault == f) {
            return info.name;
        }
    }
    return "?";
}

std::optional<Fault> faultFromName(std::string_view name) {
    for (const auto& info : kFaults) {
        if (name == info.name) {
            return info.fault;
        }
    }
    return std::nullopt;
}

bool faultTakesArgument(Fault f) {
    for (const auto& info : kFaults) {
        if (info.fault == f) {
            return info.takesArgument;
        }
    }
    return false;
}

// Built on the first call and kept, so the reference stays valid for callers.
const std::vector<Fault>& allFaults() {
    static const std::vector<Fault> all = [] {
        std::vector<Fault> v;
        for (const auto& info : kFaults) {
            v.push_back(info.fault);
        }
        return v;
    }();
    return all;
}

// A power-on time far in the past puts even a byte at time 0 beyond the power-up span. Half the
// minimum leaves room for arithmetic on it without overflow.
RadioModel::RadioModel()
    : m_poweredAt(std::numeric_limits<TimeNs>::min() / 2),
      m_replyDelay(ms(1)),
      m_headerAckDelay(ms(2)),
      m_programTime(ms(15)),
      m_bootStartDelay(ms(30)),
      m_displayDelay(ms(5)),
      m_retryGap(ms(30)),
      m_powerUpTime(ms(100)) {
    m_flash.fill(0xFF);
}

// ---- faults and state

void RadioModel::setFault(Fault f, int arg) {
    m_faults[f] = arg;
    // Setting a fault again re-arms it if it had already acted.
    m_used.erase(f);
}

void RadioModel::clearFaults() {
    m_faults.clear();
    m_used.clear();
}

bool RadioModel::hasFault(Fault f) const {
    return m_faults.count(f) != 0;
}

// 0 is also a real page number, so callers that compare pages must ask hasFault() too.
int RadioModel::faultArg(Fault f) const {
    const auto it = m_faults.find(f);
    return it == m_faults.end() ? 0 : it->second;
}

// A once-only page fault acts on the first time its page comes by.
bool RadioModel::takeOnce(Fault f, int page) {
    // Another page passing by does not use the fault up: set for page 5, it lets page 4 through
    // and acts on the first 5, then no more until it is set again.
    if (!hasFault(f) || faultArg(f) != page || m_used[f]) {
        return false;
    }
    m_used[f] = true;
    return true;
}

// The page must lie within 0 to kPageCount - 1; it is not checked here. A page that was written
// with nothing but 0xFF counts as erased too.
bool RadioModel::pageErased(int page) const {
    const auto* first = m_flash.data() + page * kPageSize;
    return std::all_of(first, first + kPageSize, [](std::uint8_t b) { return b == 0xFF; });
}

bool RadioModel::hasViolation(Violation::Kind kind) const {
    return std::any_of(m_violations.begin(), m_violations.end(),
                       [kind](const Violation& v) { return v.kind == kind; });
}

void RadioModel::setDisplayText(std::string text) {
    m_displayOverride = std::move(text);
}

void RadioModel::clearDisplayText() {
    m_displayOverride.reset();
}

std::string RadioModel::displayText() const {
    return m_displayOverride ? *m_displayOverride : ownDisplay();
}

// Two lines of 28: the name over the channel with its frequency, then the power level over
// the last key. Each line is two halves of 14 (at most 13 characters and a space), so a
// display row of 13 or 14 characters breaks between the halves and never inside one.
std::string RadioModel::ownDisplay() const {
    constexpr std::size_t kHalf = kDisplayLineLength / 2;
    char channel[32];
    // Channels are 25 kHz apart: channel 1 gives 438500 and shows 438.500, channel 16 gives 438875
    // and shows 438.875.
    const int khz = 438500 + (m_channel - 1) * 25;
    std::snprintf(channel, sizeof channel, "CH %02d %03d.%03d", m_channel, khz / 1000, khz % 1000);
    std::string key = "KEY ";
    key += m_lastKey ? m_lastKey : '-';
    return pad("VORLIX", kHalf) + pad(channel, kHalf) + pad("PWR HI  SQL 3", kHalf) +
           pad(key, kHalf);
}

void RadioModel::pressKey(char key) {
    m_keys += key;
    m_lastKey = key;
    constexpr int kChannels = 16;
    if (key == 'u') {
        // Channels run from 1 to 16 and wrap: 16 % 16 + 1 is 1.
        m_channel = m_channel % kChannels + 1;
    } else if (key == 'd') {
        // Adding kChannels - 2 keeps the operand positive: from channel 1, 15 % 16 + 1 is 16; from
        // channel 2, 16 % 16 + 1 is 1.
        m_channel = (m_channel + kChannels - 2) % kChannels + 1;
    }
}

// ---- lines

void RadioModel::setDtr(bool set, TimeNs at) {
    // Repeating the level does nothing; otherwise a second "clear" would restart a running loader.
    if (set == m_dtr) {
        return;
    }
    m_dtr = set;
    // The level is still recorded, but no power cycle brings back a radio whose cable is out.
    if (m_state == RadioState::Gone) {
        return;
    }
    if (set) {
        m_state = RadioState::Off;
    } else {
        powerUp(at);
    }
}

void RadioModel::setRts(bool set, TimeNs at) {
    (void)at;
    m_rts = set;
}

void RadioModel::portOpened(TimeNs at) {
    // poweredOn() looks at DTR alone, so a vanished radio needs the second test. The loader's
    // state is left as it is.
    if (poweredOn() && m_state != RadioState::Gone) {
        switchedOn(at);
    }
}

// A radio's UART may put out a byte of noise as its power comes up.
void RadioModel::switchedOn(TimeNs at) {
    if (hasFault(Fault::StrayByte)) {
        // Goes through say() rather than answer(), so LateAnswers does not delay it and Silent
        // does not hold it back.
        say({static_cast<std::uint8_t>(faultArg(Fault::StrayByte))}, at + kStrayByteDelay);
    }
}

// Power-on forgets everything the loader and the keypad had heard; the flash keeps its pages.
void RadioModel::powerUp(TimeNs at) {
    // Must come before switchedOn(), because send() drops everything while the state is Off. The
    // faults and their used marks, the transcript, the violations and the lists of keys and pages
    // also survive, so a once-only fault that has acted does not return with the power.
    m_state = RadioState::Normal;
    m_poweredAt = at;
    m_busyUntil = 0;
    m_expected = 0;
    m_frame.clear();
    m_page = -1;
    m_sessionPages.clear();
    m_pendingKey = 0;
    m_keyQ = false;
    m_channel = 1;
    m_lastKey = 0;
    switchedOn(at);
}

// ---- sending

void RadioModel::send(std::uint8_t b, TimeNs at) {
    if (m_state == RadioState::Off || m_state == RadioState::Gone) {
        return;
    }
    // Keeps the bytes in the order they were sent: if the last one went out at 5 ms, a reply meant
    // for 3 ms also goes at 5 ms.
    at = std::max(at, m_lastSent);
    m_lastSent = at;
    // The time may lie ahead, so the transcript is in order of processing, and a byte heard later
    // can carry an earlier time than the entry before it.
    m_transcript.push_back({at, Direction::FromRadio, b});
    if (m_sender) {
        m_sender(b, at);
    }
}

void RadioModel::answer(std::uint8_t b, TimeNs at) {
    if (hasFault(Fault::Silent)) {
        return;
    }
    // The argument reads as 0 while LateAnswers is off, so no test is needed.
    send(b, at + ms(faultArg(Fault::LateAnswers)));
}

// All bytes get the same start time; spacing them by line time is left to whoever takes them from
// the sender.
void RadioModel::say(const std::vector<std::uint8_t>& bytes, TimeNs at) {
    for (auto b : bytes) {
        send(b, at);
    }
}

void RadioModel::violation(Violation::Kind kind, TimeNs at, std::string text) {
    m_violations.push_back({at, kind, std::move(text)});
}

// Only records. The caller decides whether the byte also resets its progress.
void RadioModel::outOfPlace(std::uint8_t b, TimeNs at, const char* expected) {
    violation(Violation::Kind::ByteOutOfPlace, at,
              "byte " + hex(b) + " out of place: the radio waited for " + expected);
}

// ---- receiving

void RadioModel::receive(std::uint8_t b, TimeNs at) {
    // A byte that is not heard leaves no trace in the transcript either. Switched on at 1000 ms
    // with a power-up time of 100 ms, the radio misses a byte at 1099 ms and hears one at 1100 ms.
    if (m_state == RadioState::Off || m_state == RadioState::Gone ||
        at < m_poweredAt + m_powerUpTime) {
        return;
    }
    m_transcript.push_back({at, Direction::FromPc, b});
    // Placed after the transcript entry and before the dispatch: the byte counts as heard but
    // moves no state.
    if (hasFault(Fault::Silent)) {
        return;
    }
    if (hasFault(Fault::AnswersAtOnce)) {
        // A confused peer, not a radio: whatever it hears, it says "ready" the moment it has
        // heard it, and keeps nothing.
        send(kAck, at);
        return;
    }
    switch (m_state) {
        case RadioState::Off:
        case RadioState::Gone:
        case RadioState::Hung:
            return;
        case RadioState::Normal:
            normal(b, at);
            return;
        case RadioState::LoaderAwake:
            loaderAwake(b, at);
            return;
        case RadioState::Handshaken:
            handshaken(b, at);
            return;
        case RadioState::BootExpected:
            if (b == kBootStart) {
                // Cleared only when a new transfer begins, so bootCode() keeps the last one after
                // a power cycle.
                m_bootCode.clear();
                m_state = RadioState::BootLoading;
            } else {
                outOfPlace(b, at, "0xFF before the boot code");
            }
            return;
        case RadioState::BootLoading:
            // Every value is taken as it comes, including 0xFF and the wake-up byte; only the
            // count ends the transfer.
            m_bootCode.push_back(b);
            if (static_cast<int>(m_bootCode.size()) == kBootCodeSize) {
                if (hasFault(Fault::NoReadyAfterBoot)) {
                    m_state = RadioState::Hung;
                    return;
                }
                startSession();
                // The session is already Ready, but ready() refuses bytes until this moment, which
                // is also when the acknowledge is sent.
                m_busyUntil = at + m_bootStartDelay;
                answer(kAck, m_busyUntil);
            }
            return;
        case RadioState::Ready:
            ready(b, at);
            return;
        case RadioState::PageData:
            m_frame.push_back(b);
            // The extra byte is the checksum.
            if (m_frame.size() == kPageSize + 1) {
                pageData(at);
            }
            return;
    }
}

// Keypad commands: a key code, "q", "D". "D" alone, or closing a command, asks for the display.
void RadioModel::normal(std::uint8_t b, TimeNs at) {
    // Tested before anything else, so it also wakes the loader in the middle of a key command,
    // which is then forgotten.
    if (b == kWakeUp) {
        m_pendingKey = 0;
        m_keyQ = false;
        if (hasFault(Fault::AlreadyInLoader)) {
            // Skips sync and boot code altogether: the next thing awaited is a page header.
            startSession();
            answer(kAck, at + m_replyDelay);
            return;
        }
        m_state = RadioState::LoaderAwake;
        m_expected = 0;
        answer(hasFault(Fault::WrongWakeReply) ? kWrongAwake : kAwake, at + m_replyDelay);
        return;
    }
    if (b == 'D') {
        if (m_keyQ) {
            // Comes before the text is made, so the answer already shows the key's effect: on
            // channel 1, "uqD" is answered with channel 2 and "KEY u".
            pressKey(m_pendingKey);
        }
        m_pendingKey = 0;
        m_keyQ = false;
        const std::string text = displayText();
        for (char c : text) {
            answer(static_cast<std::uint8_t>(c), at + m_displayDelay);
        }
        return;
    }
    // A "q" with no key before it, or a second one, falls through: the half-made command is
    // dropped and the byte is recorded as out of place.
    if (b == 'q' && m_pendingKey && !m_keyQ) {
        m_keyQ = true;
        return;
    }
    m_keyQ = false;
    m_pendingKey = 0;
    if (isKeyCode(b)) {
        // A command cut short by the next one is no fault of the panel's: it replaces it.
        m_pendingKey = static_cast<char>(b);
        return;
    }
    outOfPlace(b, at, "a key command");
}

void RadioModel::loaderAwake(std::uint8_t b, TimeNs at) {
    if (b == kSync[m_expected]) {
        if (++m_expected == static_cast<int>(sizeof kSync)) {
            // The wrong answer does not hold the loader back; it moves on to Handshaken either
            // way.
            const auto* reply = hasFault(Fault::WrongHandshake) ? kWrongSyncAnswer : kSyncAnswer;
            for (std::size_t i = 0; i < sizeof kSyncAnswer; ++i) {
                answer(reply[i], at + m_replyDelay);
            }
            m_state = RadioState::Handshaken;
            m_expected = 0;
        }
        return;
    }
    outOfPlace(b, at, "the sync 0xFF 0x00 .. 0x0F");
    // The byte that broke the sync may begin a new one: after 0xFF 0x00 0xFF the count is 1, not
    // 0, so the PC can simply start over. Checking the first byte is enough, since 0xFF occurs
    // nowhere else in the sync.
    m_expected = b == kSync[0] ? 1 : 0;
}

void RadioModel::handshaken(std::uint8_t b, TimeNs at) {
    if (b == kSyncAck[m_expected]) {
        if (++m_expected == static_cast<int>(sizeof kSyncAck)) {
            m_state = RadioState::BootExpected;
            m_expected = 0;
        }
        return;
    }
    outOfPlace(b, at, "0x02 0x00 0x00 0x03");
    // Same restart as in loaderAwake(): 0x02 0x00 0x02 leaves the count at 1.
    m_expected = b == kSyncAck[0] ? 1 : 0;
}

// Forgetting the session's pages restarts the checks for repeated and descending pages;
// m_pagesWritten goes on growing. m_busyUntil is left to the caller.
void RadioModel::startSession() {
    m_state = RadioState::Ready;
    m_sessionPages.clear();
    m_frame.clear();
}

// The boot code runs: a page header is 0xAA, page high byte, page low byte.
void RadioModel::ready(std::uint8_t b, TimeNs at) {
    // Bytes that come too early are lost, not kept for later, so a header sent in this span has to
    // be sent again in full.
    if (at < m_busyUntil) {
        outOfPlace(b, at, "its boot code to start or a page to be programmed");
        return;
    }
    if (m_frame.empty()) {
        // The value of kAck serves in both directions: from the PC it opens a page header.
        if (b == kAck) {
            m_frame.push_back(b);
        } else if (b == kWakeUp) {
            answer(kAck, at + m_replyDelay);  // woken again: says it is ready
        } else {
            outOfPlace(b, at, "a page header");
        }
        return;
    }
    // The two page bytes may have any value, so 0xAA and 0x41 have no special meaning here.
    m_frame.push_back(b);
    if (m_frame.size() == 3) {
        header(at);
    }
}

void RadioModel::header(TimeNs at) {
    // High byte first: 0x01 0xFF is page 511, the last one; 0x02 0x00 is 512 and is refused. The
    // state stays Ready after a refusal, so another header may follow.
    const int page = m_frame[1] * 256 + m_frame[2];
    m_frame.clear();
    if (page >= kPageCount) {
        violation(Violation::Kind::PageBeyondLast, at,
                  "page header for page " + std::to_string(page) + ", above the last page 511");
        answer(kBadPage, at + m_headerAckDelay);
        return;
    }
    if (hasFault(Fault::NoHeaderAck) && faultArg(Fault::NoHeaderAck) == page) {
        // The state stays Ready, so data sent regardless is judged byte by byte as the start of a
        // header.
        return;
    }
    TimeNs ackAt = at + m_headerAckDelay;
    if (takeOnce(Fault::BbOnceOnHeader, page)) {
        answer(kBadChecksum, ackAt);
        // With the default delays the wrong answer goes out 2 ms after the header and the right
        // one 30 ms after that, at 32 ms.
        ackAt += m_retryGap;
    } else if (takeOnce(Fault::CcOnceOnHeader, page)) {
        answer(kBadPage, ackAt);
        ackAt += m_retryGap;
    }
    m_page = page;
    // Takes effect at once, although the acknowledge may start later, so data that does not wait
    // for it is still taken.
    m_state = RadioState::PageData;
    answer(kAck, ackAt);
}

// 128 data bytes and the checksum have come: they must add up to 0 modulo 256.
void RadioModel::pageData(TimeNs at) {
    unsigned sum = 0;
    // The frame includes the checksum: 128 bytes of 0x01 add up to 128, so a checksum of 0x80
    // makes 256, which passes.
    for (auto b : m_frame) {
        sum += b;
    }
    const int page = m_page;
    std::vector<std::uint8_t> data(m_frame.begin(), m_frame.begin() + kPageSize);
    m_frame.clear();
    m_page = -1;
    // Set before any check, so after every outcome the PC has to send a header again before more
    // data.
    m_state = RadioState::Ready;
    // Bad data returns before the page faults are looked at, so it does not use up a once-only
    // fault, and the flash is untouched.
    if (sum % 256 != 0) {
        answer(kBadChecksum, at + m_headerAckDelay);
        return;
    }
    if (hasFault(Fault::NoDataAck) && faultArg(Fault::NoDataAck) == page) {
        return;
    }
    // The checks on repetition and order only record; the page is stored all the same.
    if (std::find(m_sessionPages.begin(), m_sessionPages.end(), page) != m_sessionPages.end()) {
        violation(Violation::Kind::PageWrittenTwice, at,
                  "page " + std::to_string(page) + " written a second time");
    }
    // Compared with the highest page so far, not the last one: after pages 3 and 7, page 5 is out
    // of order, while 7 again is only a repeat.
    if (!m_sessionPages.empty() &&
        page < *std::max_element(m_sessionPages.begin(), m_sessionPages.end())) {
        violation(Violation::Kind::PageOutOfOrder, at,
                  "page " + std::to_string(page) + " written after a higher page");
    }
    TimeNs ackAt = at + m_programTime;
    if (takeOnce(Fault::BbOnceOnData, page)) {
        answer(kBadChecksum, ackAt);
        ackAt += m_retryGap;
    } else if (takeOnce(Fault::CcOnceOnData, page)) {
        answer(kBadPage, ackAt);
        ackAt += m_retryGap;
    }
    // Stored even when a wrong answer was sent first, so the PC sees 0xBB or 0xCC for data that is
    // in the flash.
    std::copy(data.begin(), data.end(), m_flash.begin() + page * kPageSize);
    m_sessionPages.push_back(page);
    m_pagesWritten.push_back(page);
    // Lasts until the right acknowledge: 15 ms by default, 45 ms after a wrong answer. A header
    // repeated in response to the wrong answer before then is out of place.
    m_busyUntil = ackAt;
    answer(kAck, ackAt);
    if (hasFault(Fault::CablePulled) && faultArg(Fault::CablePulled) == page) {
        // Must follow the acknowledge, since send() drops everything once the radio is gone.
        // m_lastSent then holds the acknowledge's time, including any LateAnswers delay.
        m_state = RadioState::Gone;
        if (m_vanish) {
            m_vanish(m_lastSent + kCablePullDelay);
        }
    }
}

}  // namespace radiosim
