#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/VirtualScheduler.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"

// The PC's end of a simulated line, driven by hand: a radio, the driver in front of it and a
// port opened on virtual time.
struct LineBench {
    platform::VirtualScheduler clock;
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{clock, radio};
    int id = 0;
    // What the reads on the way reported, when they failed.
    std::vector<serial::CommError::Code> errors;

    explicit LineBench(std::uint16_t rxQueue = 512, std::uint16_t txQueue = 700) {
        driver.openComm("COM1", rxQueue, txQueue, id);
    }

    void send(const std::vector<std::uint8_t>& bytes) {
        driver.writeComm(id, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Everything waiting now, noting any error a read reports on the way.
    std::vector<std::uint8_t> read() {
        std::vector<std::uint8_t> got;
        for (;;) {
            std::uint8_t buf[129];
            int taken = 0;
            const serial::CommError e = driver.readComm(id, buf, 129, taken);
            if (e.failed()) {
                errors.push_back(e.code());
            }
            got.insert(got.end(), buf, buf + taken);
            if (taken < 129) {
                return got;
            }
        }
    }
    // Lets the line run until what was queued has gone, then `ms` longer.
    void afterSent(std::int64_t ms) {
        const platform::TimeNs done = driver.transmitDoneAt(id);
        clock.advanceNs(std::max<platform::TimeNs>(0, done - clock.now()) + platform::ms(ms));
    }
};

inline std::vector<std::uint8_t> Sync() {
    std::vector<std::uint8_t> v{0xFF};
    for (std::uint8_t i = 0; i < 16; ++i) {
        v.push_back(i);
    }
    return v;
}

// 128 data bytes and the checksum that makes the 129 add up to 0 modulo 256.
inline std::vector<std::uint8_t> PageFrame(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> v = data;
    unsigned sum = 0;
    for (auto b : data) {
        sum += b;
    }
    v.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
    return v;
}

inline std::vector<std::uint8_t> Pattern(int seed, int n = 128) {
    std::vector<std::uint8_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(static_cast<std::uint8_t>(seed * 37 + i * 11));
    }
    return v;
}
