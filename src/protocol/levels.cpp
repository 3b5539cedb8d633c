/*
 * Decodes the level and chart replies and maps a sample to what the page shows. forRuns walks
 * 4-byte records across a table of runs, giving each its kind and slot. StoreLevelReply stores
 * each record, reordered newest first, into LevelTable. The display helpers treat a sample as a
 * -dBm magnitude, so a smaller value means a stronger signal.
 */
#include "protocol/levels.h"

#include "config/memorymap.h"
#include "protocol/catalogue.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int RecordSize = 4;
constexpr int NoSample = 0;

// Reply 06: detectors 1..16, keypads 1..4, sirens 1..4 from offset 1.
struct Run {
    int kind;
    int count;
};
constexpr Run Levels1Runs[] = {
    { KindDetector, Mem::DetectorCount },
    { KindKeypad, Mem::KeypadCount },
    { KindSiren, Mem::SirenCount },
};
constexpr Run Levels2Runs[] = { { KindRemote, Mem::RemoteCount } };

template <size_t N>
void forRuns(const ShortBytes& payload, const Run (&runs)[N],
    const std::function<void(int kind, int slot, const uint8_t* record)>& f)
{
    // Offsets run on across runs: a record sits at 1 plus four times its position counted over all
    // earlier runs. Records past the payload end are skipped.
    int offset = 1;
    for (const Run& run : runs)
        for (int slot = 0; slot < run.count; ++slot, offset += RecordSize)
            if (offset + RecordSize <= payload.size())
                f(run.kind, slot, payload.data() + offset);
}
} // namespace

uint32_t UnpackLevelRecord(const uint8_t record[4])
{
    // Example: 0A 14 1E 01 has the newest in byte 1, then byte 0, then byte 2, giving 0x140A1E.
    const int n = record[3];
    if (n > 2)
        return 0;
    return uint32_t(record[n]) << 16 | uint32_t(record[(n + 2) % 3]) << 8 | uint32_t(record[(n + 1) % 3]);
}

void ForEachLevelRecord(
    const ShortBytes& payload, const std::function<void(int kind, int slot, const uint8_t* record)>& f)
{
    if (payload.isEmpty())
        return;
    if (payload[0] == Cmd::Levels1)
        forRuns(payload, Levels1Runs, f);
    else if (payload[0] == Cmd::Levels2)
        forRuns(payload, Levels2Runs, f);
}

void StoreLevelReply(LiveStatus& live, const ShortBytes& payload)
{
    ForEachLevelRecord(payload, [&live](int kind, int slot, const uint8_t* record) {
        live.LevelTable[size_t(kind)][size_t(slot)] = UnpackLevelRecord(record);
    });
}

uint32_t LevelColor(uint8_t v)
{
    if (v == NoSample)
        return 0;
    if (v < 50)
        return 0x00FF00;
    if (v < 70)
        return 0x80FF00;
    if (v < 90)
        return 0xFFFF00;
    return 0xFF8000;
}

int LevelPercent(uint8_t v)
{
    // Strong signals saturate slowly, then the percentage falls by 2 a dBm.
    struct Band {
        uint8_t upTo;
        int percent;
    };
    static constexpr Band Strong[] = { { 19, 100 }, { 23, 99 }, { 27, 98 }, { 31, 97 }, { 34, 96 },
        { 37, 95 }, { 39, 94 }, { 41, 93 }, { 43, 92 }, { 44, 91 } };
    for (const Band& b : Strong)
        if (v <= b.upTo)
            return b.percent;
    // From 45 on the value is linear: 45 gives 90, 60 gives 60 and 89 gives 2.
    if (v < 90)
        return 180 - 2 * v;
    return 0;
}

QString LevelLabel(uint8_t v, bool dbm)
{
    if (v == NoSample)
        return QString();
    if (dbm)
        return QStringLiteral("-%1 dBm").arg(v);
    return QStringLiteral("   %1%").arg(LevelPercent(v));
}

int LevelBarHeight(int cellHeight, uint8_t v)
{
    // Example: 60 in a cell of 50 gives 50*40/100 = 20; samples of 100 and more give 0, which
    // becomes 3.
    const int h = cellHeight * (100 - std::min<int>(v, 100)) / 100;
    return h == 0 ? 3 : h;
}

uint16_t RfLevelValue(uint8_t level)
{
    // Example: level 30 gives 700, 100 gives 0, and 150 gives 500 through the absolute value.
    return uint16_t(std::abs(1000 - 10 * int(level)));
}

std::vector<uint16_t> ChartReplyValues(const ShortBytes& frame)
{
    // FF FF L code values... sumHi sumLo: the values sit between the code
    // and the sum, L - 3 bytes.
    constexpr int FirstValue = 4;
    std::vector<uint16_t> out;
    if (frame.size() < 3)
        return out;
    // For L = 7 in a 10-byte frame, end is 8, so values come from bytes 4-5 and 6-7.
    const int end = std::min(frame.size() - 2, 3 + frame[2] - 2);
    for (int i = FirstValue; i + 1 < end; i += 2)
        out.push_back(uint16_t(frame[i] << 8 | frame[i + 1]));
    return out;
}

uint16_t ScaledChannel(uint16_t raw, int percent)
{
    // Example: 40000 at 200 percent gives 80000, capped to 65535.
    const int64_t v = int64_t(raw) * std::max(percent, 0) / 100;
    return uint16_t(std::min<int64_t>(v, 0xFFFF));
}
