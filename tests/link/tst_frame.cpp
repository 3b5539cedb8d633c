/*
 * Exercises the frame helpers with Qt Test. BuildFrame wraps a payload as FF FF, a length byte
 * equal to the payload size plus two, the payload, and a big-endian 16-bit sum of every earlier
 * byte. CheckFrameSum verifies that sum and finds it through the length byte. The remaining slots
 * cover AddFrameSum, the trace text helpers and the 255-byte ShortBytes limit.
 */
#include "link/frame.h"

#include <QtTest>

// Registered so ShortBytes can serve as a QTest data column.
Q_DECLARE_METATYPE(ShortBytes)

static ShortBytes bytes(const QByteArray& hex)
{
    return ShortBytes::fromByteArray(QByteArray::fromHex(hex));
}

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<ShortBytes>("payload");
        QTest::addColumn<ShortBytes>("frame");
        QTest::newRow("status") << bytes("02") << bytes("ffff03020203");
        // fromHex skips the space in the text; 0x0294 is FF+FF+06+00+10+00+80.
        QTest::newRow("read block") << bytes("00100080") << bytes("ffff0600100080 0294");
        // An empty expected frame marks a row that is checked only by size and sum.
        QTest::newRow("sum wraps") << bytes(QByteArray(60, 'f')) << ShortBytes();
    }
    void build()
    {
        QFETCH(ShortBytes, payload);
        QFETCH(ShortBytes, frame);
        if (frame.isEmpty()) {
            // 30 x FF: the 16-bit sum wraps and the frame still checks.
            const ShortBytes f = BuildFrame(payload);
            QCOMPARE(f.size(), payload.size() + 5);
            QVERIFY(CheckFrameSum(f));
            return;
        }
        QCOMPARE(BuildFrame(payload), frame);
        QVERIFY(CheckFrameSum(frame));
    }

    void addFrameSumNeedsPayload()
    {
        // A header with no payload byte yields an empty result.
        QVERIFY(AddFrameSum(bytes("ffff03")).isEmpty());
        QCOMPARE(AddFrameSum(bytes("ffff0302")), bytes("ffff03020203"));
    }

    void checkFrameSum_data()
    {
        QTest::addColumn<ShortBytes>("buffer");
        QTest::addColumn<bool>("good");
        QTest::newRow("good") << bytes("ffff03020203") << true;
        QTest::newRow("extra bytes ignored") << bytes("ffff03020203aabb") << true;
        QTest::newRow("wrong low") << bytes("ffff03020204") << false;
        QTest::newRow("wrong high") << bytes("ffff03020303") << false;
        QTest::newRow("short") << bytes("ffff030202") << false;
        QTest::newRow("incomplete") << bytes("ffff0600100080") << false;
    }
    void checkFrameSum()
    {
        QFETCH(ShortBytes, buffer);
        QFETCH(bool, good);
        QCOMPARE(CheckFrameSum(buffer), good);
    }

    void traceTexts()
    {
        // Hours and minutes are dropped, leaving seconds, a colon, three-digit milliseconds and a
        // space.
        QCOMPARE(TraceStamp(QTime(10, 2, 7, 45)), QStringLiteral("07:045 "));
        QCOMPARE(HexDump(bytes("00ab0f")), QStringLiteral("00 AB 0F "));
        QCOMPARE(HexDump(ShortBytes()), QString());
    }

    void shortBytesLimits()
    {
        ShortBytes s;
        for (int i = 0; i < 300; ++i)
            s.append(uint8_t(i));
        QCOMPARE(s.size(), 255);
        // The buffer is full at 255 bytes, so append reports failure instead of growing.
        QVERIFY(!s.append(1));
        s.removeFirst(4);
        QCOMPARE(s.size(), 251);
        QCOMPARE(int(s[0]), 4);
        // at() throws past the end, while mid() clamps to the one byte that is left.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, s.at(251));
        QCOMPARE(s.mid(250, 10).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFrame)
#include "tst_frame.moc"
