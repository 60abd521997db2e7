/*
 * Builds the error values that need more than a code: a read's line conditions turned into
 * readable text, the error for a port that is not open, and the words for the codes.
 */
#include "CommDriver.h"

#include <QStringList>

namespace serial {

// Joins the words of each set bit in table order and keeps the whole word beside them: 0x000C
// gives "parity error, framing error". A word of 0 also gives a failed result, with empty text.
CommError CommError::line(std::uint16_t word) {
    static const struct {
        std::uint16_t bit;
        const char* words;
    } kConditions[] = {
        {LineError::kRxOverflow, "the receive queue overflowed"},
        {LineError::kOverrun, "a byte was overrun"},
        {LineError::kParity, "parity error"},
        {LineError::kFraming, "framing error"},
        {LineError::kBreak, "break condition"},
        {LineError::kCtsTimeout, "CTS timeout"},
        {LineError::kDsrTimeout, "DSR timeout"},
        {LineError::kTxFull, "the transmit queue is full"},
    };
    QStringList met;
    for (const auto& c : kConditions) {
        if ((word & c.bit) != 0) {
            met << QString::fromLatin1(c.words);
        }
    }
    return CommError(Code::Other, met.join(QStringLiteral(", ")), word);
}

CommError CommError::notOpen() {
    return CommError(Code::Other, QStringLiteral("the port is not open"));
}

const char* CommError::name(Code code) {
    switch (code) {
        case Code::None:
            return "none";
        case Code::NotFound:
            return "not found";
        case Code::Busy:
            return "busy";
        case Code::Denied:
            return "denied";
        case Code::Gone:
            return "gone";
        case Code::Unsupported:
            return "unsupported";
        case Code::Other:
            // Leaves the switch so that Other shares the final return with values outside the
            // enumeration.
            break;
    }
    return "other";
}

}  // namespace serial
