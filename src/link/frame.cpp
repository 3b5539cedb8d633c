/*
 * Builds and checks the summed wire frame and formats trace text. BuildFrame puts FF FF and a
 * length byte before the payload, then AddFrameSum appends a 16-bit sum of every earlier byte,
 * high byte first. CheckFrameSum takes L from the third byte and sums the first L+1 bytes again.
 */
#include "link/frame.h"

ShortBytes AddFrameSum(const ShortBytes& unsummed)
{
    if (unsummed.size() < 4)
        return {};
    // The sum wraps at 16 bits, so only the low 16 bits of the byte total are sent.
    uint16_t s = 0;
    for (int i = 0; i < unsummed.size(); ++i)
        s = uint16_t(s + unsummed[i]);
    ShortBytes out = unsummed;
    out.append(uint8_t(s >> 8));
    out.append(uint8_t(s & 0xFF));
    return out;
}

bool CheckFrameSum(const ShortBytes& b)
{
    const int n = b.size();
    if (n < 6)
        return false;
    const int L = b[2];
    if (n < L + 3)
        return false;
    uint16_t s = 0;
    for (int i = 0; i <= L; ++i)
        s = uint16_t(s + b[i]);
    return b[L + 1] == (s >> 8) && b[L + 2] == (s & 0xFF);
}

ShortBytes BuildFrame(const ShortBytes& command)
{
    if (command.size() > MaxPayload)
        return {};
    // A one-byte payload 05 gives FF FF 03 05, which sums to 0x206, so the frame ends 02 06 and is
    // L+3 = 6 bytes long.
    ShortBytes f { FrameStart, FrameStart, uint8_t(command.size() + 2) };
    f.append(command);
    return AddFrameSum(f);
}

QString TraceStamp(const QTime& time)
{
    const QTime t = time.isValid() ? time : QTime::currentTime();
    // Only seconds and milliseconds are shown, zero-padded, so 7 s 45 ms gives "07:045 ".
    return QStringLiteral("%1:%2 ")
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.msec(), 3, 10, QLatin1Char('0'));
}

QString HexDump(const uint8_t* bytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        out += QLatin1Char(digits[bytes[i] >> 4]);
        out += QLatin1Char(digits[bytes[i] & 0xF]);
        out += QLatin1Char(' ');
    }
    return out;
}

QString HexDump(const ShortBytes& bytes)
{
    return HexDump(bytes.data(), bytes.size());
}
