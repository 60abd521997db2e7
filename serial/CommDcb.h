#pragma once

#include <string>

#include "serial/CommDriver.h"

namespace serial {

// Builds line settings from a settings string "COMn:baud,parity,data,stop" (the port name and
// its colon may be left out): dcb filled, or an unsupported-settings error with dcb unchanged
// when the text is not such a string. Parity is one of n, e, o, m, s (either case), 5 to 8 data
// bits, 1 or 2 stop bits; such a string never asks for flow control.
CommError buildDcbFromText(const std::string& def, Dcb& dcb);

// Whether a port can be given these line settings: parity n, e, o, m or s, 5 to 8 data bits,
// 1 or 2 stop bits, 1 to 4,000,000 baud; an unsupported-settings error when it cannot. Both
// drivers ask it before they touch the device.
CommError checkDcb(const Dcb& dcb);

}  // namespace serial
