#pragma once

#include <cstdint>

namespace platform {

// All times are in nanoseconds on the scheduler's clock. A serial byte at 9600 baud takes
// about 1.04 ms, so milliseconds are too coarse to say when a burst has left the line.
using TimeNs = std::int64_t;

constexpr TimeNs kNsPerMs = 1'000'000;
constexpr TimeNs ms(std::int64_t milliseconds) {
    return milliseconds * kNsPerMs;
}

}  // namespace platform
