/*
 * Applies the line faults in settings_ to outgoing data. shapePayload may cut a status payload
 * short, and shapeFrame turns a frame into timed pieces to send, possibly none, adding noise, a
 * corrupted byte or a split. All draws come from one seeded generator.
 */
#include "faultinjector.h"

FaultInjector::FaultInjector(uint32_t seed)
    : rng_(seed ^ 0x5EEDu)
{
}

bool FaultInjector::chance(double p)
{
    // p <= 0 and p >= 1 return without drawing, so those values give fixed answers.
    if (p <= 0)
        return false;
    if (p >= 1)
        return true;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

int FaultInjector::randomInt(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

ShortBytes FaultInjector::shapePayload(const ShortBytes& payload)
{
    if (!settings_.shortStatus || payload.isEmpty() || payload[0] != 0x02 || payload.size() < 2)
        return payload;
    // Keeps 1..size-1 bytes, so the payload is always shorter but never empty. For example, five
    // bytes become one to four.
    return payload.mid(0, randomInt(1, payload.size() - 1));
}

std::vector<LinePiece> FaultInjector::shapeFrame(const ShortBytes& frame)
{
    std::vector<LinePiece> pieces;
    if (chance(settings_.drop))
        return pieces;
    QByteArray bytes = frame.toByteArray();
    // At least four bytes are needed so that the range 3..size-1 is not empty. XOR with 1..255
    // always changes the chosen byte.
    if (chance(settings_.corrupt) && bytes.size() > 3) {
        // Any change of one byte after the length byte breaks the sum.
        const int i = randomInt(3, int(bytes.size()) - 1);
        bytes[i] = char(uint8_t(bytes[i]) ^ uint8_t(randomInt(1, 255)));
    }
    if (chance(settings_.noise)) {
        // No FF among the noise: it never starts a frame that would swallow
        // the reply, so this fault tests resynchronisation, not loss.
        QByteArray noise;
        const int n = randomInt(1, MaxNoiseBytes);
        for (int i = 0; i < n; ++i)
            noise.append(char(randomInt(0, 0xFE)));
        pieces.push_back({ noise, 0, {} });
    }
    if (settings_.split && bytes.size() > 1) {
        const int parts = std::min<int>(randomInt(2, 3), int(bytes.size()));
        int from = 0;
        for (int p = 0; p < parts; ++p) {
            const int left = int(bytes.size()) - from;
            // Leaves at least one byte for each remaining part. For example, ten bytes in three
            // parts take 1..8 first, then 1..left-1, and the last part takes the rest. Only the
            // last piece carries the whole frame.
            const int take = p == parts - 1 ? left : randomInt(1, left - (parts - 1 - p));
            pieces.push_back(
                { bytes.mid(from, take), p == 0 ? 0 : SplitGapMs, p == parts - 1 ? bytes : QByteArray() });
            from += take;
        }
    } else {
        pieces.push_back({ bytes, 0, bytes });
    }
    return pieces;
}
