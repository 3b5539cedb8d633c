#pragma once
// Radio levels as the controller reports them: the level records of replies
// 06 and 07, the RF level of reply 08 and the channel values of reply 0B,
// and how a level sample is shown (colour, percent, label, bar).
#include "link/shortbytes.h"
#include "protocol/livestatus.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One 4-byte record: three samples used as a ring and the index (0..2) of the
// newest; a larger index means no samples. Newest in bits 16..23, then the
// one before, oldest in bits 0..7.
uint32_t UnpackLevelRecord(const uint8_t record[4]);

// Sample i (0 = newest, 2 = oldest) of a LevelTable value.
constexpr uint8_t LevelSample(uint32_t value, int i)
{
    return uint8_t(value >> (8 * (2 - i)) & 0xFF);
}

// Every whole 4-byte record of a reply 06 or 07 with its device kind and slot.
void ForEachLevelRecord(
    const ShortBytes& payload, const std::function<void(int kind, int slot, const uint8_t* record)>& f);
// Replies 06 (detectors, keypads, sirens) and 07 (remotes) into LevelTable.
// Records that the payload does not hold in full are left as they were.
void StoreLevelReply(LiveStatus& live, const ShortBytes& payload);

// The bar colour of a sample (-dBm) as 0xRRGGBB; 0 = none (no sample).
uint32_t LevelColor(uint8_t v);
// The signal quality of a sample in percent (100 strong .. 0 weak).
int LevelPercent(uint8_t v);
// "   60%" (percent) or "-60 dBm"; empty for no sample.
QString LevelLabel(uint8_t v, bool dbm);
// Height of a sample's bar in a cell of the given height; never below 3.
int LevelBarHeight(int cellHeight, uint8_t v);

// Reply 08's level on the chart's 0..1000 scale: |1000 - 10 x level|.
uint16_t RfLevelValue(uint8_t level);

// The 16-bit big-endian channel values of a reply 0B, given the whole frame
// (FF FF L payload sum). Only whole values after the code count: the sum
// bytes are never read as a value.
std::vector<uint16_t> ChartReplyValues(const ShortBytes& frame);
// A raw channel value at a scale in percent, limited to 16 bits.
uint16_t ScaledChannel(uint16_t raw, int percent);
