#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Time.h"

namespace radiosim {

// Ways the simulated radio can misbehave, each switched on by name. Faults that concern one
// page take its page number as their argument; LateAnswers takes milliseconds, StrayByte the
// byte.
enum class Fault {
    Silent,            // hears everything, answers nothing
    AlreadyInLoader,   // answers the wake-up with 0xAA: its boot code is already running
    WrongWakeReply,    // answers the wake-up with 0x5A instead of 0x55
    WrongHandshake,    // answers the sync with 0x02 0x15 0xFA 0x03 (NAK in place of ACK)
    NoReadyAfterBoot,  // the boot code never starts: no 0xAA after the 770 bytes, then deaf
    BbOnceOnHeader,    // page N's first header is answered 0xBB, the right 0xAA a gap later
    BbOnceOnData,      // page N's first good data is answered 0xBB, the right 0xAA a gap later
    CcOnceOnHeader,    // as BbOnceOnHeader, with 0xCC
    CcOnceOnData,      // as BbOnceOnData, with 0xCC
    NoHeaderAck,       // page N's header is never answered (the radio forgets it)
    NoDataAck,         // page N's data is never answered and not stored
    LateAnswers,       // every answer goes out T ms later than it would
    CablePulled,       // 20 ms after page N's acknowledge, the far end vanishes for good
    AnswersAtOnce,     // answers every byte it hears with 0xAA at once, as no radio does
    StrayByte,         // its UART puts out byte B (the argument) as it is switched on
};

// Command-line spelling of a fault ("bb-once-header") and back.
const char* faultName(Fault f);
std::optional<Fault> faultFromName(std::string_view name);
// Whether the fault takes an argument (a page number or, for LateAnswers, milliseconds).
bool faultTakesArgument(Fault f);
const std::vector<Fault>& allFaults();

// Where the radio is in its protocol.
enum class RadioState {
    Off,           // DTR set: no power
    Normal,        // powered, keypad and display
    LoaderAwake,   // answered the wake-up, waits for 0xFF 0x00 .. 0x0F
    Handshaken,    // answered the sync, waits for 0x02 0x00 0x00 0x03
    BootExpected,  // waits for the 0xFF that opens the boot code
    BootLoading,   // takes the 770 boot bytes
    Ready,         // boot code runs (or is starting): waits for a page header
    PageData,      // header acknowledged: takes 128 data bytes and the checksum
    Hung,          // the boot code never started (Fault::NoReadyAfterBoot)
    Gone,          // the cable was pulled (Fault::CablePulled)
};

enum class Direction { FromPc, FromRadio };

// One byte on the line as the radio saw it: heard (FromPc, at the end of its line time) or
// handed to its transmitter (FromRadio).
struct TranscriptEntry {
    platform::TimeNs at;
    Direction direction;
    std::uint8_t byte;
};

// Something the PC did that a careful programmer would not.
struct Violation {
    enum class Kind {
        ByteOutOfPlace,    // a byte the radio did not expect where it came
        PageWrittenTwice,  // a page stored a second time since the boot code started
        PageOutOfOrder,    // a page stored below one stored earlier since the boot code started
        PageBeyondLast,    // a page header above page 511
    };
    platform::TimeNs at;
    Kind kind;
    std::string text;
};

// The radio's side of the line: its resident loader, the boot code that writes pages into
// flash, and its keypad and display. It has no clock of its own: it is fed each byte it hears
// with the time its last bit arrived, and hands every byte it sends to the sender callback
// with the time it starts sending it (which may lie ahead of the byte that caused it).
//
// Power: DTR set switches it off (it hears and says nothing and forgets where its loader was);
// DTR cleared switches it on, into normal operation, and for the power-up time it hears
// nothing. A new model counts as switched on long ago. RTS is only recorded: the loader is
// woken by its wake-up byte whatever the boot line says.
//
// Wake-up rule: in normal operation the byte 0x41 ('A') wakes the loader at any time. 'A' is
// no key code, so keypad traffic never wakes it by accident.
class RadioModel {
public:
    static constexpr int kPageSize = 128;
    static constexpr int kPageCount = 512;
    static constexpr int kFlashSize = kPageSize * kPageCount;
    static constexpr int kBootCodeSize = 770;
    static constexpr int kDisplayLineLength = 28;
    // How long after page N's acknowledge the cable comes out (Fault::CablePulled): long
    // enough for a PC polling every 10 ms to have seen the acknowledge on its own.
    static constexpr platform::TimeNs kCablePullDelay = platform::ms(20);
    // When the stray byte of Fault::StrayByte comes after the radio is switched on: before the
    // PC's wake-up, which comes a whole power-up interval after it switched the radio on.
    static constexpr platform::TimeNs kStrayByteDelay = platform::ms(300);

    static constexpr std::uint8_t kWakeUp = 0x41;
    static constexpr std::uint8_t kAwake = 0x55;
    static constexpr std::uint8_t kWrongAwake = 0x5A;
    static constexpr std::uint8_t kAck = 0xAA;  // ready, header and page acknowledge
    static constexpr std::uint8_t kBadChecksum = 0xBB;
    static constexpr std::uint8_t kBadPage = 0xCC;

    using Sender = std::function<void(std::uint8_t byte, platform::TimeNs sendAt)>;
    // Told once, when the far end is doomed (Fault::CablePulled), with the time it vanishes.
    using VanishHandler = std::function<void(platform::TimeNs at)>;

    RadioModel();

    void setSender(Sender sender) { m_sender = std::move(sender); }
    void setVanishHandler(VanishHandler handler) { m_vanish = std::move(handler); }

    // One byte from the PC, its last bit having arrived at `at`. Times must not go back.
    void receive(std::uint8_t b, platform::TimeNs at);
    // The cable's power line: set = off.
    void setDtr(bool set, platform::TimeNs at);
    // The cable's boot line, recorded only.
    void setRts(bool set, platform::TimeNs at);
    // A program opened the port at `at` on a line that has no modem lines (a pseudo-terminal),
    // where the radio counts as switched on all along: what the radio does as it is switched
    // on (Fault::StrayByte) it does now, when the program would have switched it on.
    void portOpened(platform::TimeNs at);
    // Makes the radio send these bytes from `at` on, whatever its state, for replies that no
    // fault covers (a stray byte, a garbled answer). Nothing is sent while it is off or gone.
    void say(const std::vector<std::uint8_t>& bytes, platform::TimeNs at);

    // Faults. arg: the page number, or milliseconds for LateAnswers; ignored by the others.
    void setFault(Fault f, int arg = 0);
    void clearFaults();
    bool hasFault(Fault f) const;
    int faultArg(Fault f) const;  // 0 when the fault is off

    // Delays, measured from the time the last byte of what is answered was heard.
    void setReplyDelay(platform::TimeNs d) { m_replyDelay = d; }          // wake reply, sync
    void setHeaderAckDelay(platform::TimeNs d) { m_headerAckDelay = d; }  // header ack, 0xBB
    void setProgramTime(platform::TimeNs d) { m_programTime = d; }        // page ack
    void setBootStartDelay(platform::TimeNs d) { m_bootStartDelay = d; }  // ready after boot
    void setDisplayDelay(platform::TimeNs d) { m_displayDelay = d; }      // display text
    void setRetryGap(platform::TimeNs d) { m_retryGap = d; }        // wrong answer to right answer
    void setPowerUpTime(platform::TimeNs d) { m_powerUpTime = d; }  // deaf after power-on
    platform::TimeNs headerAckDelay() const { return m_headerAckDelay; }
    platform::TimeNs programTime() const { return m_programTime; }
    platform::TimeNs bootStartDelay() const { return m_bootStartDelay; }

    // Display. The radio's own display is two lines of 28 characters showing its channel and
    // the last key; a text set here is sent exactly as given instead, until cleared.
    void setDisplayText(std::string text);
    void clearDisplayText();
    std::string displayText() const;  // what a "D" is answered with now

    // State.
    bool dtrSet() const { return m_dtr; }
    bool rtsSet() const { return m_rts; }
    bool poweredOn() const { return !m_dtr; }
    bool gone() const { return m_state == RadioState::Gone; }
    RadioState state() const { return m_state; }

    // What the radio received and did.
    const std::array<std::uint8_t, kFlashSize>& flash() const { return m_flash; }
    bool pageErased(int page) const;
    const std::vector<std::uint8_t>& bootCode() const { return m_bootCode; }  // the last one
    const std::vector<int>& pagesWritten() const { return m_pagesWritten; }   // in order
    const std::string& keys() const { return m_keys; }  // key code characters, in order
    const std::vector<TranscriptEntry>& transcript() const { return m_transcript; }
    const std::vector<Violation>& violations() const { return m_violations; }
    bool hasViolation(Violation::Kind kind) const;

private:
    void powerUp(platform::TimeNs at);
    void switchedOn(platform::TimeNs at);
    void send(std::uint8_t b, platform::TimeNs at);
    void answer(std::uint8_t b, platform::TimeNs at);  // a reply: Silent and LateAnswers apply
    void violation(Violation::Kind kind, platform::TimeNs at, std::string text);
    void outOfPlace(std::uint8_t b, platform::TimeNs at, const char* expected);
    bool takeOnce(Fault f, int page);

    void normal(std::uint8_t b, platform::TimeNs at);
    void loaderAwake(std::uint8_t b, platform::TimeNs at);
    void handshaken(std::uint8_t b, platform::TimeNs at);
    void ready(std::uint8_t b, platform::TimeNs at);
    void header(platform::TimeNs at);
    void pageData(platform::TimeNs at);
    void startSession();
    void pressKey(char key);
    std::string ownDisplay() const;

    Sender m_sender;
    VanishHandler m_vanish;

    RadioState m_state = RadioState::Normal;
    bool m_dtr = false;
    bool m_rts = false;
    platform::TimeNs m_poweredAt;
    platform::TimeNs m_busyUntil = 0;  // the boot code starts or a page is programmed
    platform::TimeNs m_lastSent = 0;   // for Fault::CablePulled: when the last byte went out

    int m_expected = 0;                 // position within the sync, the ack block or a frame
    std::vector<std::uint8_t> m_frame;  // header or page data being received
    int m_page = -1;                    // page of the header being served
    std::vector<int> m_sessionPages;    // pages stored since the boot code started
    char m_pendingKey = 0;              // key code heard, waiting for "q"
    bool m_keyQ = false;                // key code and "q" heard, waiting for "D"

    std::map<Fault, int> m_faults;
    std::map<Fault, bool> m_used;  // faults that act once and have acted

    platform::TimeNs m_replyDelay;
    platform::TimeNs m_headerAckDelay;
    platform::TimeNs m_programTime;
    platform::TimeNs m_bootStartDelay;
    platform::TimeNs m_displayDelay;
    platform::TimeNs m_retryGap;
    platform::TimeNs m_powerUpTime;

    std::optional<std::string> m_displayOverride;
    int m_channel = 1;
    char m_lastKey = 0;

    std::array<std::uint8_t, kFlashSize> m_flash;
    std::vector<std::uint8_t> m_bootCode;
    std::vector<int> m_pagesWritten;
    std::string m_keys;
    std::vector<TranscriptEntry> m_transcript;
    std::vector<Violation> m_violations;
};

}  // namespace radiosim
