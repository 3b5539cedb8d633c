// Radio levels: the level records of replies 06 and 07, how a sample is
// shown, and the values of the RF and chart replies.
#include "link/frame.h"
#include "protocol/levels.h"

#include <QtTest>
#include <map>

namespace
{
// A level reply: code, then the given records from offset 1, the rest empty
// (index FF).
ShortBytes levelReply(uint8_t code, int records, const std::map<int, std::array<uint8_t, 4>>& set)
{
    ShortBytes p { code };
    // Each record is four bytes, so a reply of 24 records is 1 + 96 = 97 bytes and record i starts
    // at offset 1 + 4i.
    for (int i = 0; i < records; ++i) {
        const auto it = set.find(i);
        const std::array<uint8_t, 4> r
            = it != set.end() ? it->second : std::array<uint8_t, 4> { 0, 0, 0, 0xFF };
        for (uint8_t b : r)
            p.append(b);
    }
    return p;
}

// Builds a raw payload byte by byte, for replies levelReply cannot make, such as one that ends
// inside a record.
ShortBytes payloadOf(std::initializer_list<uint8_t> bytes)
{
    return ShortBytes(bytes);
}
} // namespace

class TestLevels : public QObject
{
    Q_OBJECT

private slots:
    void unpackRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<uint>("value");
        // The fourth byte is the index of the newest of the three samples. The value packs them
        // newest first from the high byte, stepping back through the three: index 1 gives 55 (byte
        // 1), 40 (byte 0), then 70 (byte 2), so 0x37, 0x28, 0x46.
        QTest::newRow("newest byte 1") << QByteArray::fromHex("28374601") << 0x372846u; // 55, 40, 70
        QTest::newRow("newest byte 0") << QByteArray::fromHex("0A141E00") << 0x0A1E14u;
        QTest::newRow("newest byte 2") << QByteArray::fromHex("0A141E02") << 0x1E140Au;
        // An index of FF, or any index above 2 such as 3, gives 0 whatever the sample bytes hold.
        QTest::newRow("no samples") << QByteArray::fromHex("283746FF") << 0u;
        QTest::newRow("index 3") << QByteArray::fromHex("28374603") << 0u;
    }

    void unpackRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(uint, value);
        const uint32_t v = UnpackLevelRecord(reinterpret_cast<const uint8_t*>(record.constData()));
        QCOMPARE(v, value);
        // Only the first row also checks that LevelSample takes position 0 from the high byte and
        // position 2 from the low byte.
        if (value == 0x372846u) {
            // Bars left to right: newest first.
            QCOMPARE(LevelSample(v, 0), uint8_t(55));
            QCOMPARE(LevelSample(v, 1), uint8_t(40));
            QCOMPARE(LevelSample(v, 2), uint8_t(70));
        }
    }

    void repliesFillTheirKinds()
    {
        LiveStatus live;
        live.LevelTable[0][31] = 0x010203; // a remote: reply 06 must not touch it
        // Detector 1 (record 0), keypad 4 (record 19), siren 4 (record 23).
        StoreLevelReply(live,
            levelReply(
                0x06, 24, { { 0, { 40, 55, 70, 1 } }, { 19, { 1, 2, 3, 0 } }, { 23, { 9, 8, 7, 2 } } }));
        // Record 0 lands in row 1 slot 0, record 19 in row 2 slot 3 and record 23 in row 3 slot 3,
        // so in reply 06 the keypads start at record 16 and the sirens at record 20.
        QCOMPARE(live.LevelTable[1][0], 0x372846u);
        // Record 1 was an empty FF record: it is still stored, as 0.
        QCOMPARE(live.LevelTable[1][1], 0u);
        // {1, 2, 3, 0}: the newest is byte 0 (1), then byte 2 (3), then byte 1 (2), giving
        // 0x010302; likewise {9, 8, 7, 2} packs as 7, 8, 9.
        QCOMPARE(live.LevelTable[2][3], 0x010302u);
        QCOMPARE(live.LevelTable[3][3], 0x070809u);
        QCOMPARE(live.LevelTable[0][31], 0x010203u);

        // Reply 07 carries 32 records for row 0 only; record 31 {60, 61, 62, 2} packs as 62, 61,
        // 60, that is 0x3E3D3C.
        StoreLevelReply(live, levelReply(0x07, 32, { { 31, { 60, 61, 62, 2 } } }));
        QCOMPARE(live.LevelTable[0][31], 0x3E3D3Cu);
        QCOMPARE(live.LevelTable[0][0], 0u);
        // Reply 07 leaves the rows filled by reply 06 as they were.
        QCOMPARE(live.LevelTable[1][0], 0x372846u);
    }

    void shortReplyKeepsWhatItDoesNotHold()
    {
        LiveStatus live;
        live.LevelTable[1][1] = 0x111111;
        live.LevelTable[1][2] = 0x222222;
        // Code, record 0, then only three bytes of record 1.
        StoreLevelReply(live, payloadOf({ 0x06, 40, 55, 70, 1, 1, 2, 3 }));
        // Only the whole record 0 is stored. Unlike an FF record, the cut record 1 and the records
        // past the payload keep their old values.
        QCOMPARE(live.LevelTable[1][0], 0x372846u);
        QCOMPARE(live.LevelTable[1][1], 0x111111u);
        QCOMPARE(live.LevelTable[1][2], 0x222222u);
        // An empty payload and a payload with code 08 are both ignored: the earlier value stays.
        StoreLevelReply(live, ShortBytes());
        StoreLevelReply(live, payloadOf({ 0x08, 40, 55, 70, 1 }));
        QCOMPARE(live.LevelTable[1][0], 0x372846u);
    }

    void colourAndPercent_data()
    {
        QTest::addColumn<int>("v");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("percent");
        // Colour bands: 0 has none, 1 to 49 give 00FF00, 50 to 69 give 80FF00, 70 to 89 give
        // FFFF00, 90 and above give FF8000. From 45 up the percent is 180 − 2v (45 → 90, 60 → 60,
        // 89 → 2) until it reaches 0 at 90. Below 45 it falls one point per step, with steps
        // narrowing from four units to one, and 19 or less reads 100.
        QTest::newRow("0") << 0 << 0u << 100;
        QTest::newRow("1") << 1 << 0x00FF00u << 100;
        QTest::newRow("19") << 19 << 0x00FF00u << 100;
        QTest::newRow("20") << 20 << 0x00FF00u << 99;
        QTest::newRow("23") << 23 << 0x00FF00u << 99;
        QTest::newRow("24") << 24 << 0x00FF00u << 98;
        QTest::newRow("27") << 27 << 0x00FF00u << 98;
        QTest::newRow("28") << 28 << 0x00FF00u << 97;
        QTest::newRow("31") << 31 << 0x00FF00u << 97;
        QTest::newRow("32") << 32 << 0x00FF00u << 96;
        QTest::newRow("34") << 34 << 0x00FF00u << 96;
        QTest::newRow("35") << 35 << 0x00FF00u << 95;
        QTest::newRow("37") << 37 << 0x00FF00u << 95;
        QTest::newRow("38") << 38 << 0x00FF00u << 94;
        QTest::newRow("39") << 39 << 0x00FF00u << 94;
        QTest::newRow("40") << 40 << 0x00FF00u << 93;
        QTest::newRow("41") << 41 << 0x00FF00u << 93;
        QTest::newRow("42") << 42 << 0x00FF00u << 92;
        QTest::newRow("43") << 43 << 0x00FF00u << 92;
        QTest::newRow("44") << 44 << 0x00FF00u << 91;
        QTest::newRow("45") << 45 << 0x00FF00u << 90;
        QTest::newRow("49") << 49 << 0x00FF00u << 82;
        QTest::newRow("50") << 50 << 0x80FF00u << 80;
        QTest::newRow("60") << 60 << 0x80FF00u << 60;
        QTest::newRow("69") << 69 << 0x80FF00u << 42;
        QTest::newRow("70") << 70 << 0xFFFF00u << 40;
        QTest::newRow("89") << 89 << 0xFFFF00u << 2;
        QTest::newRow("90") << 90 << 0xFF8000u << 0;
        QTest::newRow("255") << 255 << 0xFF8000u << 0;
    }

    void colourAndPercent()
    {
        QFETCH(int, v);
        QFETCH(uint, colour);
        QFETCH(int, percent);
        QCOMPARE(LevelColor(uint8_t(v)), colour);
        QCOMPARE(LevelPercent(uint8_t(v)), percent);
    }

    void labelsAndBars()
    {
        // The percent form shows LevelPercent after three blanks, so 100 % is not padded to the
        // width of 60 %. The dBm form negates the raw value, and a raw 0 gives an empty label
        // either way.
        QCOMPARE(LevelLabel(60, false), QStringLiteral("   60%"));
        QCOMPARE(LevelLabel(60, true), QStringLiteral("-60 dBm"));
        QCOMPARE(LevelLabel(10, false), QStringLiteral("   100%"));
        QVERIFY(LevelLabel(0, false).isEmpty());
        QVERIFY(LevelLabel(0, true).isEmpty());

        // The height is h × (100 − v) / 100, truncated, but never below 3: 100 × 40 / 100 = 40 and
        // 19 × 40 / 100 = 7.6 → 7. v = 0 keeps all of 19, and any v from 99 up gives the floor.
        QCOMPARE(LevelBarHeight(100, 60), 40);
        QCOMPARE(LevelBarHeight(19, 60), 7);
        QCOMPARE(LevelBarHeight(19, 0), 19);
        QCOMPARE(LevelBarHeight(19, 99), 3); // 19 x 1 / 100 = 0
        QCOMPARE(LevelBarHeight(19, 100), 3);
        QCOMPARE(LevelBarHeight(19, 255), 3);
    }

    void rfLevelValue_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("value");
        // The value is 10 × |100 − level|: 60 is 40 below 100, giving 400; 120 is 20 above, giving
        // 200; 255 gives 1550.
        QTest::newRow("-60 dBm") << 60 << 400;
        QTest::newRow("0") << 0 << 1000;
        QTest::newRow("-10 dBm") << 10 << 900;
        QTest::newRow("-90 dBm") << 90 << 100;
        QTest::newRow("-100 dBm") << 100 << 0;
        QTest::newRow("-120 dBm") << 120 << 200;
        QTest::newRow("255") << 255 << 1550;
    }

    void rfLevelValue()
    {
        QFETCH(int, level);
        QFETCH(int, value);
        QCOMPARE(int(RfLevelValue(uint8_t(level))), value);
    }

    void chartValuesAreWholeValuesOnly_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("values");
        // Lf = 9: six bytes after the code, three values; the sum is no value.
        QTest::newRow("Lf 9") << QByteArray::fromHex("0B0001020003E8") << QList<int> { 1, 512, 1000 };
        QTest::newRow("Lf 11") << QByteArray::fromHex("0B00010002000300FF") << QList<int> { 1, 2, 3, 255 };
        // An odd byte after the last whole value is not paired with the sum.
        QTest::newRow("Lf 10") << QByteArray::fromHex("0B00010002000307") << QList<int> { 1, 2, 3 };
        // A code alone, or a single byte after it, holds no whole value and yields an empty list.
        QTest::newRow("code only") << QByteArray::fromHex("0B") << QList<int> {};
        QTest::newRow("one byte") << QByteArray::fromHex("0B05") << QList<int> {};
    }

    void chartValuesAreWholeValuesOnly()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, values);
        const ShortBytes frame = BuildFrame(ShortBytes::fromByteArray(payload));
        // BuildFrame puts the length Lf in byte 2, equal to payload size + 2; for the 7-byte Lf 9
        // payload that is 9.
        QCOMPARE(int(frame[2]), payload.size() + 2);
        QList<int> got;
        for (uint16_t v : ChartReplyValues(frame))
            got << v;
        QCOMPARE(got, values);
    }

    void chartValuesOfACutFrame()
    {
        // A length byte promising more than the frame holds: nothing past it is read.
        const ShortBytes cut { 0xFF, 0xFF, 0x20, 0x0B, 0x00, 0x01, 0x00 };
        QCOMPARE(ChartReplyValues(cut).size(), size_t(0));
        // Two header bytes with no length byte give no values either.
        QCOMPARE(ChartReplyValues(ShortBytes { 0xFF, 0xFF }).size(), size_t(0));
    }

    void scaledChannelIsLimited_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("scaled");
        // The result is raw × percent / 100, truncated (3 × 50 / 100 = 1.5 → 1), and held at 65535
        // when larger: 60000 × 10000 / 100 = 6 000 000 gives 65535.
        QTest::newRow("100 %") << 1000 << 100 << 1000;
        QTest::newRow("250 %") << 1000 << 250 << 2500;
        QTest::newRow("truncated") << 3 << 50 << 1;
        QTest::newRow("limit") << 60000 << 10000 << 65535;
        // 6554 x 100 = 655400 would wrap to 40 in 16 bits.
        QTest::newRow("no wrap") << 6554 << 10000 << 65535;
        QTest::newRow("max") << 65535 << 10000 << 65535;
    }

    void scaledChannelIsLimited()
    {
        QFETCH(int, raw);
        QFETCH(int, percent);
        QFETCH(int, scaled);
        QCOMPARE(int(ScaledChannel(uint16_t(raw), percent)), scaled);
    }
};

QTEST_GUILESS_MAIN(TestLevels)
#include "tst_levels.moc"
