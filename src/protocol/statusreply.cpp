/*
 * Turns a status reply frame into a StatusReply. fromFrame checks the header's length byte and the
 * buffer size, then fromPayload reads fixed offsets of the 83-byte payload, with every multi-byte
 * field big-endian. supported() then judges the firmware from the rebuilt version text.
 */
#include "protocol/statusreply.h"

#include <cstring>

namespace
{
// Reads four bytes as a big-endian number, first byte most significant: 00 00 01 02 gives 258.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

std::optional<StatusReply> StatusReply::fromFrame(const ShortBytes& frame)
{
    // Bytes 0..2 are the header, so the payload starts at 3. The length byte must be at least 85
    // (the payload plus two), and the buffer must hold all 83 payload bytes.
    if (frame.size() < 3 || frame[2] < PayloadSize + 2 || frame.size() < 3 + PayloadSize)
        return std::nullopt;
    return fromPayload(frame.data() + 3);
}

StatusReply StatusReply::fromPayload(const uint8_t* p)
{
    StatusReply r;
    // The 24-bit serial comes from bytes 1..3; byte 0 is not read.
    r.serial = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    // "M.mm YYYY-MM-DD" from M, m, m, YYYY, MM, DD.
    char* v = r.version.data();
    v[0] = char(p[4]);
    v[1] = '.';
    v[2] = char(p[5]);
    v[3] = char(p[6]);
    v[4] = ' ';
    std::memcpy(v + 5, p + 7, 4);
    v[9] = '-';
    std::memcpy(v + 10, p + 11, 2);
    v[12] = '-';
    std::memcpy(v + 13, p + 13, 2);
    r.uptimeSeconds = be32(p + 15);
    r.serviceBits = p[19];
    r.outputBits = p[20];
    r.inputBits = p[21];
    for (size_t k = 0; k < 4; ++k) {
        // Each mask is sixteen bytes holding four big-endian words, at offsets 22, 38 and 54.
        r.ftbMask[k] = be32(p + 22 + 4 * k);
        r.ftrMask[k] = be32(p + 38 + 4 * k);
        r.tamperMask[k] = be32(p + 54 + 4 * k);
    }
    r.radioEvent = { p[70], p[71], p[72] };
    r.supplyRaw = uint16_t(p[73] << 8 | p[74]);
    r.tamper = p[75];
    r.sirens = { p[76], p[77], p[78], p[79] };
    r.tamperMemoryInputs = uint16_t(p[80] << 8 | p[81]);
    r.tamperMemoryOwn = p[82];
    return r;
}

bool StatusReply::supported() const
{
    const QByteArray text = versionText();
    // Both tests compare bytes in order. "1.01 2017-03-01" passes both, "1.03 ..." is above the
    // bound, and a date from position 5 such as "2015-12-31" is below the floor.
    return text <= QByteArrayLiteral("1.02 2099-99-99") && text.mid(5) >= QByteArrayLiteral("2016-01-01");
}
