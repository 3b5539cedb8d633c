#pragma once
// One status reply, parsed once into plain values: what the status strip,
// the diagnostics page and the alert sounds read, without widgets.
#include "link/shortbytes.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

struct StatusReply {
    // Fixed layout size of the reply payload.
    static constexpr int PayloadSize = 83;

    uint32_t serial = 0; // 24 bits
    // "1.02 2016-05-20": the version characters as they came, 15 of them.
    std::array<char, 15> version {};
    uint32_t uptimeSeconds = 0;
    uint8_t serviceBits = 0; // TMP, FTR, FTB before the NO/NC inversion
    uint8_t outputBits = 0; // OUT1..OUT8
    uint8_t inputBits = 0; // IN1, IN2
    std::array<uint32_t, 4> ftbMask {};
    std::array<uint32_t, 4> ftrMask {};
    std::array<uint32_t, 4> tamperMask {};
    // The last radio event's three bytes; FF FF FF = none.
    std::array<uint8_t, 3> radioEvent {};
    uint16_t supplyRaw = 0;
    uint8_t tamper = 0; // the controller's own
    std::array<uint8_t, 4> sirens {};
    uint16_t tamperMemoryInputs = 0;
    uint8_t tamperMemoryOwn = 0;

    // A whole frame (FF FF L payload sum); nothing when it is shorter than
    // its layout, rather than values from whatever the buffer held before.
    static std::optional<StatusReply> fromFrame(const ShortBytes& frame);
    static StatusReply fromPayload(const uint8_t* payload);

    QByteArray versionText() const { return QByteArray(version.data(), int(version.size())); }
    // Firmware this program knows: 1.02 at most, dated 2016 or later.
    bool supported() const;
    bool hasRadioEvent() const
    {
        return !(radioEvent[0] == 0xFF && radioEvent[1] == 0xFF && radioEvent[2] == 0xFF);
    }

    bool operator==(const StatusReply&) const = default;
};
