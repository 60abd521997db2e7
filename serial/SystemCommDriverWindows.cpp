/*
 * Makes a Win32CommDriver the caller owns; the lookup is moved on, since the by-value parameter is
 * finished here.
 */
#include "SystemCommDriver.h"

#include <utility>

#include "serial/Win32CommDriver.h"

namespace serial {

std::unique_ptr<CommDriver> makeSystemCommDriver(platform::Scheduler& scheduler,
                                                 DeviceLookup lookup) {
    return std::make_unique<Win32CommDriver>(scheduler, std::move(lookup));
}

}  // namespace serial
