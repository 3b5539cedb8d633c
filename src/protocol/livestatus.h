#pragma once
// What the status replies and the level replies leave for the diagnostics
// page: trouble masks per device kind (bit n-1 = slot n) and radio levels.
#include <array>
#include <cstdint>

struct LiveStatus {
    std::array<uint32_t, 4> FtbMask {};
    std::array<uint32_t, 4> FtrMask {};
    std::array<uint32_t, 4> TamperMask {};
    std::array<uint32_t, 4> TamperMemory {};
    uint8_t ControllerTamper = 0;
    // [kind][slot index]: the last three samples, newest in bits 16..23,
    // then bits 8..15, oldest in bits 0..7; 0 = no data.
    std::array<std::array<uint32_t, 32>, 4> LevelTable {};

    void clearLevels() { LevelTable = {}; }
    bool operator==(const LiveStatus&) const = default;
};
