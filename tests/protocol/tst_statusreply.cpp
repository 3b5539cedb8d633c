// A status reply parsed into plain values: every field from its place in the
// payload, short replies refused.
#include "link/frame.h"
#include "protocol/statusreply.h"

#include <QtTest>
#include <array>

namespace
{
ShortBytes frameOf(
    const std::array<uint8_t, StatusReply::PayloadSize>& p, int keep = StatusReply::PayloadSize)
{
    return BuildFrame(ShortBytes::fromRaw(p.data(), keep));
}

std::array<uint8_t, StatusReply::PayloadSize> payload(const char* version = "1022016"
                                                                            "0520")
{
    std::array<uint8_t, StatusReply::PayloadSize> p {};
    p[0] = 0x02;
    for (int i = 0; i < 11; ++i)
        p[size_t(4 + i)] = uint8_t(version[i]);
    return p;
}
} // namespace

class TestStatusReply : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldFromItsPlace()
    {
        auto p = payload();
        // Bytes 1 to 3 hold the serial, high byte first: 0x01E240 is 65536 + 57856 + 64 = 123456.
        p[1] = 0x01, p[2] = 0xE2, p[3] = 0x40;
        // Bytes 15 to 18 hold the uptime, high byte first, so the expected value is 0x00010203.
        p[15] = 0x00, p[16] = 0x01, p[17] = 0x02, p[18] = 0x03;
        p[19] = 0x05, p[20] = 0xA5, p[21] = 0x02;
        // Each mask is four 32-bit words read high byte first: FTB words start at 22, FTR words at
        // 38 and tamper words at 54. Putting one byte in a different position of each word checks
        // the shift, e.g. byte 55 lands at bits 16 to 23.
        for (int k = 0; k < 4; ++k) {
            p[size_t(25 + 4 * k)] = uint8_t(0x10 + k); // FTB, last byte of each word
            p[size_t(38 + 4 * k)] = uint8_t(0x20 + k); // FTR, first byte
            p[size_t(55 + 4 * k)] = uint8_t(0x30 + k); // tamper, second byte
        }
        // Then come the radio event (70 to 72), the supply reading (73 and 74, high byte first),
        // the tamper byte, four siren bytes, the tamper memory inputs (80 and 81) and the own
        // tamper memory (82).
        p[70] = 0x12, p[71] = 0x34, p[72] = 0x56;
        p[73] = 0x00, p[74] = 186;
        p[75] = 1;
        p[76] = 0x21, p[77] = 0x00, p[78] = 0x81, p[79] = 0x42;
        p[80] = 0x80, p[81] = 0x01, p[82] = 0x07;
        const std::optional<StatusReply> r = StatusReply::fromFrame(frameOf(p));
        QVERIFY(r);
        QCOMPARE(r->serial, 123456u);
        // The eleven version characters 1, 02, 2016, 05, 20 are regrouped as major.minor and a
        // dashed date.
        QCOMPARE(r->versionText(), QByteArrayLiteral("1.02 2016-05-20"));
        QCOMPARE(r->uptimeSeconds, 0x010203u);
        QCOMPARE(r->serviceBits, uint8_t(0x05));
        QCOMPARE(r->outputBits, uint8_t(0xA5));
        QCOMPARE(r->inputBits, uint8_t(0x02));
        for (size_t k = 0; k < 4; ++k) {
            QCOMPARE(r->ftbMask[k], uint32_t(0x10 + k));
            QCOMPARE(r->ftrMask[k], uint32_t(0x20 + k) << 24);
            QCOMPARE(r->tamperMask[k], uint32_t(0x30 + k) << 16);
        }
        QVERIFY(r->hasRadioEvent());
        QCOMPARE(r->radioEvent, (std::array<uint8_t, 3> { 0x12, 0x34, 0x56 }));
        QCOMPARE(r->supplyRaw, uint16_t(186));
        QCOMPARE(r->tamper, uint8_t(1));
        QCOMPARE(r->sirens, (std::array<uint8_t, 4> { 0x21, 0x00, 0x81, 0x42 }));
        QCOMPARE(r->tamperMemoryInputs, uint16_t(0x8001));
        QCOMPARE(r->tamperMemoryOwn, uint8_t(7));

        // With all three radio-event bytes at 0xFF, no radio event is reported. The dereference
        // below relies on the payload still being full length.
        p[70] = p[71] = p[72] = 0xFF;
        QVERIFY(!StatusReply::fromFrame(frameOf(p))->hasRadioEvent());
    }

    // A reply shorter than the layout (by its length byte or by what
    // arrived) gives nothing rather than bytes from beyond it.
    void shortRepliesAreRefused()
    {
        const auto p = payload();
        // Built from one payload byte fewer, so the frame itself describes a short payload.
        QVERIFY(!StatusReply::fromFrame(frameOf(p, StatusReply::PayloadSize - 1)));
        QVERIFY(!StatusReply::fromFrame(ShortBytes()));
        ShortBytes cut = frameOf(p);
        // Keeps the three bytes before the payload and all but the last payload byte. The length
        // byte still promises the full layout, but less has arrived.
        cut.truncate(3 + StatusReply::PayloadSize - 1);
        QVERIFY(!StatusReply::fromFrame(cut));
    }
};

QTEST_GUILESS_MAIN(TestStatusReply)
#include "tst_statusreply.moc"
