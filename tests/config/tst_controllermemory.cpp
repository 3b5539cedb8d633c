/*
 * Tests ControllerMemory and the free serial and time helpers over two 8192-byte images:
 * ConfigImage, reached through cfg(), and ModuleCopy, reached through module(). Differs compares a
 * range of the two, and AcceptWritten makes a range stop differing. SetSyncFlag and the Mark
 * methods set bits in per-kind mask bytes so those bytes differ. Slot serials are 4-byte
 * most-significant-first values in one table holding remotes, detectors, keypads and sirens in
 * turn. Each index or range that would leave the image throws std::out_of_range.
 */
#include "config/controllermemory.h"

#include <QtTest>

class TestControllerMemory : public QObject {
    Q_OBJECT

private slots:
    // A default identity reads as version 1.00, both images start equal, every remote and siren
    // slot is free, and siren slots are listed by their 1-based number.
    void freshStart()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        QCOMPARE(m.VersionNumber(), QStringLiteral("1.00"));
        QVERIFY(!m.HasOutputModes());
        QVERIFY(!m.Differs(Mem::ConfigAreaStart, 255));
        QCOMPARE(m.FreeSlots(KindRemote).size(), 32);
        QCOMPARE(m.FreeSlots(KindSiren), QStringList({"1", "2", "3", "4"}));
        m.cfg(Mem::OutputModes) = 1;
        QVERIFY(!m.IsSumOutput(0)); // modes ignored before 1.01
    }

    void serialByteOrder()
    {
        // 123456 is 0x0001E240, so the four bytes come out most significant first: 00 01 E2 40.
        MemoryImage img{};
        WriteSerial(123456, img, Mem::RemoteSerials);
        QCOMPARE(img[Mem::RemoteSerials], uint8_t(0x00));
        QCOMPARE(img[Mem::RemoteSerials + 1], uint8_t(0x01));
        QCOMPARE(img[Mem::RemoteSerials + 2], uint8_t(0xE2));
        QCOMPARE(img[Mem::RemoteSerials + 3], uint8_t(0x40));
        QCOMPARE(ReadSerial(img, Mem::RemoteSerials), 123456u);
        // Offset 8188 is the last at which four bytes still fit, ending at index 8191.
        WriteSerial(0xA1B2C3D4, img, 8188);
        QCOMPARE(ReadSerial(img, 8188), 0xA1B2C3D4u);
    }

    void rangeErrors()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        MemoryImage img{};
        // 8189 + 4 would reach index 8192, one past the image; the write, cfg and Differs checks
        // below fail the same way at the image's end.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ReadSerial(img, 8189));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, WriteSerial(1, img, 8190));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.cfg(8192));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.Differs(8191, 2));
        // Remote slots run 0..31, so 32 is one past the table.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ControllerMemory::SlotAddress(KindRemote, 32));
        // Outputs have no slot table, and SlotAddress answers Mem::NoField instead of throwing.
        QCOMPARE(ControllerMemory::SlotAddress(KindOutput, 0), Mem::NoField);
        // Index 32 of remotes would otherwise reach the byte before the masks.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.SetSyncFlag(KindRemote, 32));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.SetSyncFlag(KindDetector, -1));
        QVERIFY(!m.Differs(Mem::InputSignals, Mem::SyncFlagsSize + 2));
    }

    void slotAddress_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("address");
        // Slots take 4 bytes each in one table, so remote 31 is 0x10E3 + 31 * 4 = 0x115F and
        // detector 0 follows at 0x1163; kind 0 is remotes, 1 detectors, 2 keypads, 3 sirens.
        QTest::newRow("remote 1") << 0 << 0 << 0x10E3;
        QTest::newRow("remote 32") << 0 << 31 << 0x115F;
        QTest::newRow("detector 1") << 1 << 0 << 0x1163;
        QTest::newRow("detector 16") << 1 << 15 << 0x119F;
        QTest::newRow("keypad 4") << 2 << 3 << 0x11AF;
        QTest::newRow("siren 1") << 3 << 0 << 0x11B3;
        QTest::newRow("siren 4") << 3 << 3 << 0x11BF;
    }
    void slotAddress()
    {
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(int, address);
        QCOMPARE(int(ControllerMemory::SlotAddress(kind, slot)), address);
    }

    void differs()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        m.cfg(0x1100) = 5;
        QVERIFY(m.Differs(0x1100, 1));
        // The range 0x10FF..0x1100 includes the changed byte; ranges ending before 0x1100 or
        // starting after it do not, and a zero length never differs.
        QVERIFY(m.Differs(0x10FF, 2));
        QVERIFY(!m.Differs(0x10FF, 1));
        QVERIFY(!m.Differs(0x1101, 10));
        QVERIFY(!m.Differs(0x1100, 0));
        // Mem::NoField never differs, whatever the length.
        for (int len : {0, 1, 4, 255})
            QVERIFY(!m.Differs(Mem::NoField, len));
        m.AcceptWritten(0x1100, 1);
        QVERIFY(!m.Differs(0x1100, 1));
    }

    void syncFlag_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("bit");
        // Each kind's mask is read from its last byte backwards: remote 8 is 8 / 8 = 1 byte before
        // remote 0's byte 0x13F3, so 0x13F2 with bit 1 << (8 % 8) = 0x01; remote 31 lands at
        // 0x13F0 with bit 0x80.
        QTest::newRow("detector 0") << 1 << 0 << 0x13F7 << 0x01;
        QTest::newRow("remote 31") << 0 << 31 << 0x13F0 << 0x80;
        QTest::newRow("remote 8") << 0 << 8 << 0x13F2 << 0x01;
        QTest::newRow("siren 3") << 3 << 3 << 0x13FF << 0x08;
        QTest::newRow("keypad 2") << 2 << 2 << 0x13FB << 0x04;
    }
    void syncFlag()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, address);
        QFETCH(int, bit);
        ControllerIdentity id;
        ControllerMemory m(id);
        // Both images start all ones and the flag byte at zero, so the result shows SetSyncFlag
        // sets only its one bit in ConfigImage and clears only that bit in ModuleCopy.
        m.ModuleCopy.fill(0xFF);
        m.ConfigImage.fill(0xFF);
        m.cfg(address) = 0;
        m.SetSyncFlag(kind, index);
        QCOMPARE(int(m.cfg(address)), bit);
        QCOMPARE(int(m.module(address)), 0xFF & ~bit);
        QVERIFY(m.SyncFlagsPending());
        // Kinds above 3 have no flags.
        ControllerMemory n(id);
        n.SetSyncFlag(4, 0);
        QVERIFY(!n.SyncFlagsPending());
    }

    void setSyncFlagMakesTheByteDifferEvenWhenAlreadySet()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        // The bit is already set in both images, yet the byte must still differ afterwards,
        // matching the cleared ModuleCopy bit seen in syncFlag.
        m.cfg(0x13F7) = 0x01;
        m.ModuleCopy[0x13F7] = 0x01;
        m.SetSyncFlag(KindDetector, 0);
        QVERIFY(m.Differs(0x13F7, 1));
    }

    void findSerial()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        // Slots 5 and 9 hold the same serial; FindSerial reports slot 5, the first.
        WriteSerial(777, m.ConfigImage, ControllerMemory::SlotAddress(KindDetector, 5));
        WriteSerial(777, m.ConfigImage, ControllerMemory::SlotAddress(KindDetector, 9));
        QCOMPARE(m.FindSerial(KindDetector, 777), std::make_pair(true, 5));
        QCOMPARE(m.FindSerial(KindRemote, 777), std::make_pair(false, -1));
        // Keypads and kind 5 answer (true, -1) although no keypad slot holds serial 1.
        QCOMPARE(m.FindSerial(KindKeypad, 1), std::make_pair(true, -1));
        QCOMPARE(m.FindSerial(5, 1), std::make_pair(true, -1));
        // Two of the 16 detector slots are taken, leaving 14; slot 5 is listed as "6" since
        // FreeSlots numbers from 1.
        QCOMPARE(m.FreeSlots(KindDetector).size(), 14);
        QVERIFY(!m.FreeSlots(KindDetector).contains("6"));
    }

    void sumOutputByVersion_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("sum");
        QTest::newRow("none") << QByteArray() << false;
        // Only the leading version number counts: 1.00 gives no sums, 1.01 and later do, and a
        // four-character text with nothing after it gives none.
        QTest::newRow("1.00") << QByteArray("1.00 2015-01-01") << false;
        QTest::newRow("1.01") << QByteArray("1.01 2016-05-20") << true;
        QTest::newRow("2.00") << QByteArray("2.00 2020-01-01") << true;
        QTest::newRow("exactly four chars") << QByteArray("1.05") << false;
    }
    void sumOutputByVersion()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, sum);
        ControllerIdentity id;
        id.versionText = version;
        ControllerMemory m(id);
        // Modes take one byte per output from Mem::OutputModes, so output 2 reads OutputModes + 2.
        m.cfg(Mem::OutputModes + 2) = 1;
        m.cfg(Mem::OutputModes + 3) = 2; // only the value 1 means a sum
        QCOMPARE(m.IsSumOutput(2), sum);
        QVERIFY(!m.IsSumOutput(3));
        // Output 8 is outside OutputModes (the password follows it).
        m.cfg(Mem::ServicePassword) = 1;
        QVERIFY(!m.IsSumOutput(8));
    }

    void resyncMarking()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        WriteSerial(11, m.ConfigImage, ControllerMemory::SlotAddress(KindRemote, 3));
        WriteSerial(22, m.ConfigImage, ControllerMemory::SlotAddress(KindSiren, 1));
        // Deleted device: zero in ConfigImage but set in ModuleCopy, not flagged.
        WriteSerial(33, m.ModuleCopy, ControllerMemory::SlotAddress(KindDetector, 0));
        m.MarkChangedDevicesForResync();
        // Remote 3 gained a serial, giving bit 1 << 3 = 0x08 in the byte for remotes 0..7, 0x13F3;
        // siren 1 gives 0x02 at 0x13FF.
        QCOMPARE(int(m.cfg(0x13F3)), 0x08);
        QCOMPARE(int(m.cfg(0x13FF)), 0x02);
        QCOMPARE(int(m.cfg(0x13F7)), 0x00);
    }

    void sirenResyncMask()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        const int s0 = ControllerMemory::SlotAddress(KindSiren, 0);
        const int s2 = ControllerMemory::SlotAddress(KindSiren, 2);
        const int s3 = ControllerMemory::SlotAddress(KindSiren, 3);
        // Siren 0 gets a new serial (bit 0x01), and siren index 2 keeps its serial but changes the
        // second byte of its two-byte time at SirenTimes + 2 * 2 (bit 0x04); index 3 is deleted,
        // so its time change sets nothing and the mask is 0x05.
        WriteSerial(5, m.ConfigImage, s0); // new serial
        WriteSerial(6, m.ConfigImage, s2);
        WriteSerial(6, m.ModuleCopy, s2);
        m.cfg(Mem::SirenTimes + 4 + 1) = 20; // time of siren 3 changed
        WriteSerial(7, m.ModuleCopy, s3);    // siren 4 deleted
        m.cfg(Mem::SirenTimes + 6 + 1) = 30;
        QCOMPARE(int(m.ComputeSirenResyncMask()), 0x05);
        // ComputeSirenResyncMask also leaves the mask in ConfigImage byte 0.
        QCOMPARE(int(m.ConfigImage[0]), 0x05);

        // After MarkAllDevices the mask still reads 0x05 and the siren flag byte 0x13FF holds the
        // same bits.
        m.MarkAllDevices();
        QCOMPARE(int(m.SirenResyncMask()), 0x05);
        QCOMPARE(int(m.cfg(0x13FF)), 0x05);
    }

    void times()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        // 5 is raised: the two-byte field reads back as 20 while its first byte stays 0.
        m.StoreTime(Mem::LinkLossTime, 5, Mem::LinkLossMin, Mem::LinkLossMax);
        QCOMPARE(ReadTime(m.ConfigImage, Mem::LinkLossTime), 20);
        QCOMPARE(int(m.cfg(Mem::LinkLossTime)), 0);
        // 99 * 60 + 59 = 5999 is lowered, and the field ends as the two bytes 49 and 50.
        m.StoreTime(Mem::LinkLossTime, 99 * 60 + 59, Mem::LinkLossMin, Mem::LinkLossMax);
        QCOMPARE(int(m.cfg(Mem::LinkLossTime)), 49);
        QCOMPARE(int(m.cfg(Mem::LinkLossTime + 1)), 50);
        // StoreTimer caps its two values separately, 120 to 99 and 75 to 59, at OutputTimers + 7 *
        // 2 since each output takes two bytes.
        m.StoreTimer(7, 120, 75);
        QCOMPARE(int(m.cfg(Mem::OutputTimers + 14)), 99);
        QCOMPARE(int(m.cfg(Mem::OutputTimers + 15)), 59);
    }
};

QTEST_GUILESS_MAIN(TestControllerMemory)
#include "tst_controllermemory.moc"
