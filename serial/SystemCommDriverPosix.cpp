/*
 * Makes a QtCommDriver the caller owns; the Windows source defines the same function, so link only
 * one.
 */
#include "SystemCommDriver.h"

#include <utility>

#include "serial/QtCommDriver.h"

namespace serial {

std::unique_ptr<CommDriver> makeSystemCommDriver(platform::Scheduler& scheduler,
                                                 DeviceLookup lookup) {
    return std::make_unique<QtCommDriver>(scheduler, std::move(lookup));
}

}  // namespace serial
