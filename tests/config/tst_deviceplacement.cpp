// Placing an enrolled device: what each kind writes, and that a slot outside
// the kind's table writes nothing at all.
#include "config/deviceplacement.h"

#include <QtTest>

class TestDevicePlacement : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the slot's serial address and the other bytes placement must write. Serial
    // addresses step 4 bytes per slot from slot 1, so remote 32 sits at 0x10E3 + 4 * 31 and keypad
    // 4 at 0x11A3 + 12.
    void placesEachKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("serialAddress");
        QTest::addColumn<QList<int>>("bytes"); // address, value, ...
        QTest::newRow("remote 32") << 0 << 32 << 0x10E3 + 4 * 31 << QList<int> {};
        QTest::newRow("detector 1") << 1 << 1 << 0x1163 << QList<int> { 0x136B, 6, 0x137B, 1 };
        // Detector 16 is 15 slots past detector 1: its serial is 60 bytes further on, and both
        // extra bytes sit 15 past detector 1's (0x136B → 0x137A, 0x137B → 0x138A).
        QTest::newRow("detector 16") << 1 << 16 << 0x1163 + 60 << QList<int> { 0x137A, 6, 0x138A, 1 };
        QTest::newRow("keypad 4") << 2 << 4 << 0x11A3 + 12 << QList<int> {};
        QTest::newRow("siren 2") << 3 << 2 << 0x11B7 << QList<int> { 0x13DB, 0, 0x13DC, 10, 0x13C0, 1 };
    }

    void placesEachKind()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(int, serialAddress);
        QFETCH(QList<int>, bytes);
        ControllerIdentity identity;
        ControllerMemory m(identity);
        // A 0xEE background makes any write show up as a mismatch, even a write of zero.
        m.ConfigImage.fill(0xEE);
        MemoryImage expected = m.ConfigImage;
        WriteSerial(0x00ABCDEF, expected, serialAddress);
        // Bytes is read as address/value pairs, so it must have an even length.
        for (int i = 0; i < bytes.size(); i += 2)
            expected[size_t(bytes[i])] = uint8_t(bytes[i + 1]);
        NamesStore names;
        // The name passes with surrounding blanks, which the check on the stored name expects to
        // be trimmed.
        QVERIFY(PlaceDevice(m, names, kind, 6, slot, QStringLiteral(" Hol "), 0x00ABCDEF));
        // Every byte of the image is compared, so a stray write anywhere fails the row, and the
        // failing address is printed in hex.
        for (int a = 0; a < Mem::ImageSize; ++a)
            QVERIFY2(m.ConfigImage[size_t(a)] == expected[size_t(a)], qPrintable(QString::number(a, 16)));
        QCOMPARE(names.NameText(kind, 0x00ABCDEF), QStringLiteral("Hol"));
        // Placement must touch only ConfigImage, so ModuleCopy must still equal a
        // default-constructed image.
        QVERIFY(m.ModuleCopy == MemoryImage {});
    }

    void outOfRangeWritesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<uint32_t>("serial");
        QTest::newRow("no slot chosen") << 1 << 0 << 5u;
        QTest::newRow("remote 33") << 0 << 33 << 5u;
        QTest::newRow("detector 17") << 1 << 17 << 5u;
        QTest::newRow("keypad 5") << 2 << 5 << 5u;
        QTest::newRow("siren 5") << 3 << 5 << 5u;
        // A negative slot is rejected like a slot past the end of the table.
        QTest::newRow("negative") << 3 << -1 << 5u;
        // Kind 4 has no placement table, so even slot 1 is refused.
        QTest::newRow("output kind") << 4 << 1 << 5u;
        // Serial 0 would mark the slot as empty, so placement refuses it even in a valid slot.
        QTest::newRow("serial 0 is an empty slot") << 1 << 1 << 0u;
    }

    void outOfRangeWritesNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(uint32_t, serial);
        ControllerIdentity identity;
        ControllerMemory m(identity);
        NamesStore names;
        QVERIFY(!PlaceDevice(m, names, kind, 6, slot, QStringLiteral("Hol"), serial));
        // A refused placement must leave the image equal to a default-constructed one and add no
        // name record.
        QVERIFY(m.ConfigImage == MemoryImage {});
        QCOMPARE(names.count(), 0);
    }

    void emptyNameKeepsNoRecordButRenamesAnExistingOne()
    {
        ControllerIdentity identity;
        ControllerMemory m(identity);
        NamesStore names;
        // An empty name still places the device but must create no name record.
        QVERIFY(PlaceDevice(m, names, 0, 0, 1, QString(), 9));
        QCOMPARE(names.count(), 0);
        names.SetName(0, 10, QStringLiteral("Stara"));
        // A record that already exists for the serial is renamed in place, so the count stays at
        // 1.
        QVERIFY(PlaceDevice(m, names, 0, 0, 2, QStringLiteral("Nowa"), 10));
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.NameText(0, 10), QStringLiteral("Nowa"));
    }
};

QTEST_MAIN(TestDevicePlacement)
#include "tst_deviceplacement.moc"
