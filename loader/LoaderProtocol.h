#pragma once

#include <QString>
#include <cstdint>

// The radio's loader protocol as the PC speaks it: the bytes of the boot sequence and of the
// page write sequence, the pace of their steps, and the steps' names as the trace and the
// views show them.
namespace loader {

// Bytes on the line.
constexpr std::uint8_t kWakeUp = 0x41;       // 'A': wakes the radio's resident loader
constexpr std::uint8_t kLoaderAwake = 0x55;  // the loader's answer to the wake-up
// The radio is ready (its boot code runs). The same byte heads a page and acknowledges a
// page header and a page.
constexpr std::uint8_t kReady = 0xAA;
constexpr std::uint8_t kPageHeader = kReady;
constexpr std::uint8_t kAcknowledge = kReady;
constexpr std::uint8_t kBadChecksum = 0xBB;  // the radio's "BB error": shown, then waited past
constexpr std::uint8_t kBadPage = 0xCC;      // the radio's "CC error": shown, then waited past
// Opens both bursts: the sync bytes after the wake reply and the boot code.
constexpr std::uint8_t kBurstStart = 0xFF;
constexpr std::uint8_t kSyncFirst = 0x00;  // the sync bytes 0x00 to 0x0F follow kBurstStart
constexpr std::uint8_t kSyncLast = 0x0F;
constexpr std::uint8_t kHandshake[4] = {0x02, 0x06, 0xFA, 0x03};       // the radio's
constexpr std::uint8_t kHandshakeReply[4] = {0x02, 0x00, 0x00, 0x03};  // the PC's answer
// The first byte of a poll that found nothing; a radio byte 0x2B looks the same.
constexpr std::uint8_t kNoData = 0x2B;

// Pace: the steps' timer intervals and the wait for an answer, counted in polls.
constexpr int kPowerUpIntervalMs = 500;  // radio on to the wake-up byte
constexpr int kReplyIntervalMs = 100;    // wake-up to its reply, sync to the handshake
constexpr int kStepIntervalMs = 10;      // every later step
constexpr int kMaxPolls = 20;            // unanswered polls before a time-out

// The port's queues as the exchange asks for them.
constexpr int kRxQueueSize = 512;
constexpr int kTxQueueSize = 700;

// The progress bar's scale: the boot code shows full from byte 600 of its 770; the pages
// count 0 to 511.
constexpr int kBootProgressMax = 600;

// The boot sequence's steps, by the numbers the trace shows. A tick performs the step named.
enum class BootStep : std::int16_t {
    Idle = 0,
    WakeUp = 5,
    WakeReply = 1,
    Handshake = 2,
    BootCode = 3,
    WaitReady = 4,
};

// The page write sequence's steps, by the numbers the trace shows.
enum class PageStep : std::int16_t {
    Select = 0,     // choose the next marked page and send its header
    HeaderAck = 1,  // wait for the header's acknowledge, then send the data
    PageAck = 2,    // wait for the page's acknowledge
};

// "wake-up", "boot code", ...; "idle" for Idle.
const char* stepName(BootStep step);
// "header", "header acknowledge, data", "page acknowledge".
const char* stepName(PageStep step);
// The step as the line trace names it: "boot step 3 (boot code)", "page 300, step 1 (header
// acknowledge, data)", "idle".
QString describeBootStep(BootStep step);
QString describePageStep(int page, PageStep step);

}  // namespace loader
