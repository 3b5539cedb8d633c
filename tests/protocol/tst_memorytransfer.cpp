/*
 * Exercises block reads and writes of the configuration area 0x1000 to 0x13FF through
 * EngineHarness, with serveBlock playing the controller. A block request is command 00 (read) or
 * 01 (write), a big-endian address and a count, followed by the data for writes. The reply echoes
 * those four bytes and, for reads, carries the data. A read copies the area into both ConfigImage
 * and ModuleCopy and ends with a 500 ms pause and status request 02. A write sends only the runs
 * where ConfigImage differs from ModuleCopy, from a start that depends on the controller version,
 * and ends with 04. Other tests pin how a transfer holds off other commands, copes with duplicate
 * or short replies, and ends on abort, error or a lost port.
 */
#include "engineharness.h"

#include <QtTest>

namespace
{
// Plays the controller for block requests: answers every 00 and 01 from its
// own memory until the engine asks for something else. Returns the block
// requests it answered.
// Answers the block request sent last; false when the last request was none.
bool serveBlock(EngineHarness& h, MemoryImage& controller, QList<QByteArray>* blocks = nullptr)
{
    // Each reply makes the engine send its next request, so the last frame sent is the request
    // still unanswered.
    const QByteArray req = h.lastSent();
    // Any other frame, such as the closing 02 or 04, means the transfer is done, and serveBlocks
    // stops on it.
    if (req.size() < 4 || (req[0] != 0x00 && req[0] != 0x01))
        return false;
    if (blocks)
        *blocks << req;
    // Bytes 1 and 2 are the address, high byte first, so 10 00 is 0x1000; byte 3 is the count.
    const int a = uint8_t(req[1]) * 256 + uint8_t(req[2]);
    const int n = uint8_t(req[3]);
    // The reply echoes the four header bytes. A read adds count bytes from the controller's
    // memory, while a write stores the request's data from offset 4 and replies with the header
    // alone.
    ShortBytes rep { uint8_t(req[0]), uint8_t(req[1]), uint8_t(req[2]), uint8_t(n) };
    if (req[0] == 0x00) {
        for (int i = 0; i < n; ++i)
            rep.append(controller[size_t(a + i)]);
    } else {
        for (int i = 0; i < n; ++i)
            controller[size_t(a + i)] = uint8_t(req[4 + i]);
    }
    h.reply(rep);
    return true;
}

QList<QByteArray> serveBlocks(EngineHarness& h, MemoryImage& controller)
{
    QList<QByteArray> blocks;
    // The limit of 2000 rounds stays above the 1024 one-byte blocks of the largest read below.
    for (int guard = 0; guard < 2000 && serveBlock(h, controller, &blocks); ++guard) { }
    return blocks;
}

MemoryImage patterned()
{
    MemoryImage m {};
    // Only 0x1000 to 0x13FF is filled. a × 7 + 3, truncated to a byte, makes neighbouring bytes
    // differ, so a byte stored at the wrong address shows.
    for (int a = 0x1000; a < 0x1400; ++a)
        m[size_t(a)] = uint8_t(a * 7 + 3);
    return m;
}

QList<int> blockStarts(const QList<QByteArray>& blocks)
{
    QList<int> out;
    for (const auto& b : blocks)
        out << uint8_t(b[1]) * 256 + uint8_t(b[2]);
    return out;
}
} // namespace

class TestMemoryTransfer : public QObject
{
    Q_OBJECT

private slots:
    void readWholeArea_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("lastStart");
        QTest::addColumn<int>("lastCount");
        // 1024 bytes in blocks of 128 make 8 blocks, the last at 0x1380. Blocks of 100 make 10
        // full blocks up to 0x13E7 and an eleventh of 24 bytes at 0x13E8. A typed 0 is taken as 1,
        // giving 1024 blocks ending at 0x13FF.
        QTest::newRow("128") << 128 << 8 << 0x1380 << 128;
        QTest::newRow("100") << 100 << 11 << 0x13E8 << 24;
        QTest::newRow("typed 0 means 1") << 0 << 1024 << 0x13FF << 1;
    }
    void readWholeArea()
    {
        QFETCH(int, blockSize);
        QFETCH(int, blocks);
        QFETCH(int, lastStart);
        QFETCH(int, lastCount);
        EngineHarness h;
        MemoryImage controller = patterned();
        h.memory.ConfigImage[0x1100] = 0x99; // an edit the read overwrites
        // SpinEdit1Change sets the block size before the read starts.
        h.engine.Transfer.SpinEdit1Change(blockSize);
        h.engine.Transfer.TB_RDClick();
        // The click arms RW_Timer, and the first request goes out on the tick.
        QVERIFY(h.engine.RW_Timer.isActive());
        h.tick();
        const auto served = serveBlocks(h, controller);
        QCOMPARE(served.size(), blocks);
        QCOMPARE(blockStarts(served).last(), lastStart);
        QCOMPARE(uint8_t(served.last()[3]), uint8_t(lastCount));
        for (int a = 0x1000; a < 0x1400; ++a) {
            QCOMPARE(h.memory.ConfigImage[size_t(a)], controller[size_t(a)]);
            // The read updates the module copy too, so afterwards nothing differs.
            QCOMPARE(h.memory.ModuleCopy[size_t(a)], controller[size_t(a)]);
        }
        // Completion: bar to its end, the pause, cleared bar, then status.
        QCOMPARE(h.host.pbarSets.first(), (std::pair<int, int> { 0x1000, 0x1400 }));
        QCOMPARE(h.host.pbarPositions.last(), 0x1400);
        QCOMPARE(h.delays, QList<int> { 500 });
        QCOMPARE(h.host.pbarClears, 1);
        QCOMPARE(h.lastSent(), hex("02"));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::Status));
        // After completion the data counts as loaded and XferAddr is back to 0.
        QVERIFY(h.engine.Transfer.DataLoaded);
        QCOMPARE(h.engine.Transfer.XferAddr, uint16_t(0));
    }

    void readKeepsPendingSyncFlags()
    {
        EngineHarness h;
        MemoryImage controller = patterned();
        h.memory.ConfigImage[0x13F3] = 0x04; // a device marked for re-synchronisation
        h.engine.Transfer.TB_RDClick();
        h.tick();
        const auto served = serveBlocks(h, controller);
        // With a flag set at 0x13F3 the read stops at 0x13EF. Its last block, from 0x1380, has
        // 0x70 bytes, so 0x13F0 onwards keeps the working values and the module copy stays 0
        // there.
        QCOMPARE(blockStarts(served).last(), 0x1380);
        QCOMPARE(uint8_t(served.last()[3]), uint8_t(0x70)); // ends at 0x13EF
        QCOMPARE(h.memory.ConfigImage[0x13F3], uint8_t(0x04));
        QCOMPARE(h.memory.ModuleCopy[0x13F3], uint8_t(0));
        QCOMPARE(h.memory.ConfigImage[0x13EF], controller[0x13EF]);
    }

    // Bytes not in the frame are never stored: they are asked for again.
    void readReplyShorterThanItsCount()
    {
        EngineHarness h;
        h.engine.Transfer.TB_RDClick();
        h.tick();
        // The header asks for 0x80 bytes, but only ten, C0 to C9, follow.
        ShortBytes rep { 0x00, 0x10, 0x00, 0x80 };
        for (int i = 0; i < 10; ++i)
            rep.append(uint8_t(0xC0 + i));
        h.memory.ConfigImage[0x100A] = 0x55;
        h.reply(rep);
        // The ten bytes land at 0x1000 to 0x1009. 0x100A keeps its marker, and the next request
        // asks again from there with the full count 0x80.
        QCOMPARE(h.memory.ConfigImage[0x1009], uint8_t(0xC9));
        QCOMPARE(h.memory.ConfigImage[0x100A], uint8_t(0x55));
        QCOMPARE(h.engine.Transfer.XferAddr, uint16_t(0x100A));
        QCOMPARE(h.lastSent(), hex("00100a80"));
    }

    void replyForAnotherAddressIsIgnored()
    {
        EngineHarness h;
        h.engine.Transfer.TB_RDClick();
        h.tick();
        const int sent = h.sentCount();
        // The reply names 0x1080 while the request was for 0x1000, so nothing is stored, nothing
        // is sent and XferAddr stays where it was.
        ShortBytes rep { 0x00, 0x10, 0x80, 0x02, 0xAB, 0xCD };
        h.reply(rep);
        QCOMPARE(h.sentCount(), sent);
        QCOMPARE(h.memory.ConfigImage[0x1080], uint8_t(0));
        QCOMPARE(h.engine.Transfer.XferAddr, uint16_t(0x1000));
    }

    void nextChangedBlock_data()
    {
        QTest::addColumn<QList<int>>("changed"); // offsets from first
        QTest::addColumn<QList<int>>("lengths");
        // Five unchanged bytes between two changes are sent inside one block (0 and 6 give 7
        // bytes), six split them (0 and 7 give two blocks of 1), and changes 128 bytes apart are
        // not joined.
        QTest::newRow("first and +6: one block of 7") << QList<int> { 0, 6 } << QList<int> { 7 };
        QTest::newRow("first and +7: two blocks") << QList<int> { 0, 7 } << QList<int> { 1, 1 };
        QTest::newRow("three in a row") << QList<int> { 0, 1, 2 } << QList<int> { 3 };
        QTest::newRow("single") << QList<int> { 0 } << QList<int> { 1 };
        QTest::newRow("beyond the window") << QList<int> { 0, 1, 128, 129 } << QList<int> { 2, 2 };
    }
    void nextChangedBlock()
    {
        QFETCH(QList<int>, changed);
        QFETCH(QList<int>, lengths);
        EngineHarness h;
        const int first = 0x1200;
        // Every other byte stays 0 in both images and in the controller, so only the marked
        // offsets differ.
        for (int off : changed)
            h.memory.ConfigImage[size_t(first + off)] = 0x5A;
        MemoryImage controller {};
        h.engine.Transfer.TB_WRClick();
        h.tick();
        const auto served = serveBlocks(h, controller);
        QList<int> got;
        for (const auto& b : served)
            got << uint8_t(b[3]);
        QCOMPARE(got, lengths);
        QCOMPARE(blockStarts(served).first(), first);
        // A write ends with 04 once every block is acknowledged.
        QCOMPARE(h.lastSent(), hex("04"));
        for (int off : changed)
            QCOMPARE(controller[size_t(first + off)], uint8_t(0x5A));
        // Each acknowledged block is copied into ModuleCopy, so nothing in 0x1000 to 0x13FF
        // differs afterwards.
        QVERIFY(!h.memory.Differs(0x1000, 0x400));
    }

    void singleChangedByte()
    {
        EngineHarness h;
        h.memory.ConfigImage[0x1200] = 0x3C;
        h.engine.Transfer.TB_WRClick();
        h.tick();
        // One changed byte goes out as 01, address 12 00, count 01 and the byte 3C; the
        // header-only reply acknowledges it.
        QCOMPARE(h.lastSent(), hex("011200013c"));
        h.replyHex("01120001");
        QCOMPARE(h.memory.ModuleCopy[0x1200], uint8_t(0x3C));
        QCOMPARE(h.lastSent(), hex("04"));
        QCOMPARE(h.delays, QList<int> { 500 });
        QVERIFY(h.engine.Transfer.DataLoaded);
        // A write ends like a read, with one 500 ms pause; it also sets DataLoaded and shows no
        // message.
        QVERIFY(h.host.messages.isEmpty());
    }

    // A reply may not claim more than the request carried.
    void writeReplyCannotAcceptUnsentBytes()
    {
        EngineHarness h;
        h.memory.ConfigImage[0x1200] = 0x3C;
        h.memory.ConfigImage[0x1300] = 0x3D;
        h.engine.Transfer.TB_WRClick();
        h.tick();
        // The reply claims 0x80 bytes for a one-byte request. Only 0x1200 is credited, so 0x1300
        // still differs and is sent next.
        h.replyHex("01120080");
        QCOMPARE(h.memory.ModuleCopy[0x1200], uint8_t(0x3C));
        QCOMPARE(h.memory.ModuleCopy[0x1300], uint8_t(0));
        QCOMPARE(h.lastSent(), hex("011300013d"));
    }

    void writeStart_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("hexPage");
        QTest::addColumn<int>("changedAt");
        QTest::addColumn<bool>("written");
        // The write start is 0x10D0 for 1.00 and 0x10C8 for 1.01; with the second Identified
        // argument set it is 0x1060 whatever the version. A change below the start is not written,
        // so the user is told nothing changed and asked whether to write everything.
        QTest::newRow("1.00 skips 0x10C8") << "1.00 2016-02-01" << false << 0x10C8 << false;
        QTest::newRow("1.00 writes 0x10D0") << "1.00 2016-02-01" << false << 0x10D0 << true;
        QTest::newRow("1.01 writes 0x10C8") << "1.01 2016-02-01" << false << 0x10C8 << true;
        QTest::newRow("1.01 skips 0x10C7") << "1.01 2016-02-01" << false << 0x10C7 << false;
        QTest::newRow("service writes 0x1060") << "1.00 2016-02-01" << true << 0x1060 << true;
        QTest::newRow("service skips 0x105F") << "1.02 2016-02-01" << true << 0x105F << false;
    }
    void writeStart()
    {
        QFETCH(QString, version);
        QFETCH(bool, hexPage);
        QFETCH(int, changedAt);
        QFETCH(bool, written);
        EngineHarness h;
        h.engine.Conn.Identified(version, hexPage);
        h.memory.ConfigImage[size_t(changedAt)] = 0x77;
        h.host.answers = { MsgAnswer::No };
        h.engine.Transfer.TB_WRClick();
        h.tick();
        if (written) {
            QCOMPARE(
                h.lastSent().left(4), hex("01") + char(changedAt >> 8) + char(changedAt & 0xFF) + char(1));
            QVERIFY(h.host.messages.isEmpty());
        } else {
            QCOMPARE(h.host.messages.size(), 1);
            QCOMPARE(h.host.messages.first().text,
                QString::fromUtf8("Nie zmieniono danych.\n\nZapisać wszystko?"));
            QCOMPARE(h.host.messages.first().buttons, MsgButtons::YesNo);
            QCOMPARE(h.lastSent(), hex("04")); // No: the write ends at once
        }
    }

    void writeStartForVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("start");
        // 0.99, 1.00 and an empty version give 0x10D0, while 1.01 and 1.02 give 0x10C8 whatever
        // the date part holds. The 0x1060 set first is replaced either way.
        QTest::newRow("1.00") << "1.00 2016-02-01" << 0x10D0;
        QTest::newRow("1.01") << "1.01 2016-02-01" << 0x10C8;
        QTest::newRow("1.02") << "1.02 2099-99-99" << 0x10C8;
        QTest::newRow("0.99") << "0.99 2016-02-01" << 0x10D0;
        QTest::newRow("empty") << "" << 0x10D0;
    }
    void writeStartForVersion()
    {
        QFETCH(QString, version);
        QFETCH(int, start);
        EngineHarness h;
        h.engine.Transfer.WriteStart = 0x1060;
        h.engine.Conn.WriteStartForVersion(version);
        QCOMPARE(int(h.engine.Transfer.WriteStart), start);
    }

    void nothingChangedWriteAll()
    {
        EngineHarness h;
        MemoryImage controller {};
        h.engine.Conn.Identified(QStringLiteral("1.01 2016-02-01"), false);
        // The same siren serial in both images gives a device to mark but no difference to write.
        WriteSerial(0x00123456, h.memory.ConfigImage, Mem::SirenSerials + 4);
        WriteSerial(0x00123456, h.memory.ModuleCopy, Mem::SirenSerials + 4);
        h.host.answers = { MsgAnswer::Yes };
        h.engine.Transfer.TB_WRClick();
        h.tick();
        const auto served = serveBlocks(h, controller);
        // With nothing changed and Yes given, WriteAll sends the area from the 1.01 start 0x10C8
        // in blocks of 128. The last block, from 0x13C8, has 0x38 bytes and ends at 0x13FF.
        QVERIFY(h.engine.Transfer.WriteAll);
        QCOMPARE(
            blockStarts(served), (QList<int> { 0x10C8, 0x1148, 0x11C8, 0x1248, 0x12C8, 0x1348, 0x13C8 }));
        QCOMPARE(uint8_t(served.last()[3]), uint8_t(0x38));
        QCOMPARE(h.host.pbarSets.first(), (std::pair<int, int> { 0x10C8, 0x1400 }));
        // Every present device is marked, so the sirens are reconfigured.
        QCOMPARE(h.lastSent(), hex("04"));
        // Once 04 is answered, the next request is 0C 02 00.
        h.reply({ 0x04 });
        QCOMPARE(h.lastSent(), hex("0c0200"));
    }

    void prepareWriteFillsChangedDevices()
    {
        EngineHarness h;
        // Serials for remote 9, detector 15, keypad 2 and siren 3. The click fills ChangedDevices
        // at once, before any tick.
        WriteSerial(0x000A0B0C, h.memory.ConfigImage, ControllerMemory::SlotAddress(KindRemote, 9));
        WriteSerial(0x000A0B0D, h.memory.ConfigImage, ControllerMemory::SlotAddress(KindDetector, 15));
        WriteSerial(0x000A0B0E, h.memory.ConfigImage, ControllerMemory::SlotAddress(KindKeypad, 2));
        WriteSerial(0x000A0B0F, h.memory.ConfigImage, ControllerMemory::SlotAddress(KindSiren, 3));
        // Deleted (serial 0 in the working image): not reported.
        WriteSerial(0x000A0B10, h.memory.ModuleCopy, ControllerMemory::SlotAddress(KindRemote, 0));
        h.engine.Transfer.TB_WRClick();
        // Four bits are set, one for each device with a serial in the working image, and the
        // removed remote 0 adds none. The siren bit 0x08 also appears in SirenResyncMask.
        QCOMPARE(h.engine.ChangedDevices, (std::array<uint8_t, 8> { 0, 0, 0x02, 0, 0x80, 0, 0x04, 0x08 }));
        QCOMPARE(h.memory.SirenResyncMask(), uint8_t(0x08));
        // TB_WRClick also queues the first write block.
        QVERIFY(IsSingle(h.engine.PendingCommand, Cmd::WriteBlock));
    }

    void synchroniseAllWritesOnlySyncFlags()
    {
        EngineHarness h;
        MemoryImage controller {};
        // Remotes 0, 1 and 5 and siren 1 get serials, and the two images are then made equal, so
        // only the flags are left to send.
        for (int slot : { 0, 1, 5 })
            WriteSerial(0x00100000u + uint32_t(slot), h.memory.ConfigImage,
                ControllerMemory::SlotAddress(KindRemote, slot));
        WriteSerial(0x00200000, h.memory.ConfigImage, ControllerMemory::SlotAddress(KindSiren, 1));
        h.memory.ModuleCopy = h.memory.ConfigImage;
        h.engine.Transfer.DataLoaded = true;
        // Komunikacja1Click reports whether synchronising all may be offered, and here it may.
        QVERIFY(h.engine.Transfer.Komunikacja1Click());
        h.engine.Transfer.Synchronizujwszystkieurzdzenia1Click();
        QVERIFY(h.engine.Transfer.SyncAll);
        h.tick();
        const auto served = serveBlocks(h, controller);
        QVERIFY(!served.isEmpty());
        for (int a : blockStarts(served))
            QVERIFY(a >= 0x13F0);
        // One bit per slot: remotes 0, 1 and 5 give 0x01 + 0x02 + 0x20 = 0x23 at 0x13F3, and siren
        // 1 gives 0x02 at 0x13FF.
        QCOMPARE(controller[0x13F3], uint8_t(0x23)); // remotes 0, 1, 5
        QCOMPARE(controller[0x13FF], uint8_t(0x02)); // siren 1
        // Unlike a write, this ends with status request 02, and it clears SyncAll.
        QCOMPARE(h.lastSent(), hex("02"));
        QVERIFY(!h.engine.Transfer.SyncAll);
    }

    void synchroniseAllEnabling_data()
    {
        QTest::addColumn<int>("changedAt");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("enabled");
        // Allowed only with the data loaded, no command pending and no difference from WriteStart
        // up outside the flag bytes. 0x13F5 is one of the flag bytes; 0x1100 is not.
        QTest::newRow("nothing pending") << -1 << true << false << true;
        QTest::newRow("only SyncFlags") << 0x13F5 << true << false << true;
        QTest::newRow("change at 0x1100") << 0x1100 << true << false << false;
        QTest::newRow("not loaded") << -1 << false << false << false;
        QTest::newRow("command queued") << -1 << true << true << false;
    }
    void synchroniseAllEnabling()
    {
        QFETCH(int, changedAt);
        QFETCH(bool, loaded);
        QFETCH(bool, queued);
        QFETCH(bool, enabled);
        EngineHarness h;
        h.engine.Transfer.WriteStart = 0x1060;
        if (changedAt >= 0)
            h.memory.ConfigImage[size_t(changedAt)] = 1;
        h.engine.Transfer.DataLoaded = loaded;
        if (queued)
            h.engine.PendingCommand = ShortBytes { 0x10 };
        QCOMPARE(h.engine.Transfer.Komunikacja1Click(), enabled);
    }

    // A value typed while its block is in flight is not taken as written.
    void editDuringWriteIsSentAgain()
    {
        EngineHarness h;
        h.memory.ConfigImage[0x1200] = 1;
        h.engine.Transfer.TB_WRClick();
        h.tick();
        // The first request carries the value 1, and the edit to 9 comes before its reply.
        QCOMPARE(h.lastSent(), hex("0112000101"));
        h.memory.ConfigImage[0x1200] = 9;
        h.replyHex("01120001");
        // ModuleCopy takes the value that was sent, 1, not the one now in the image, so 0x1200
        // still differs and goes out again with 9.
        QCOMPARE(h.memory.ModuleCopy[0x1200], uint8_t(1));
        QCOMPARE(h.lastSent(), hex("0112000109"));
        h.replyHex("01120001");
        QCOMPARE(h.memory.ModuleCopy[0x1200], uint8_t(9));
        QCOMPARE(h.lastSent(), hex("04"));
    }

    // A late duplicate followed by a lost reply: the block in flight keeps
    // its repeat and the transfer goes on after one tick.
    void lateDuplicateKeepsTheRepeat_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void lateDuplicateKeepsTheRepeat()
    {
        QFETCH(bool, write);
        EngineHarness h;
        MemoryImage controller = patterned();
        if (write) {
            h.memory.ConfigImage[0x1200] = 1;
            h.memory.ConfigImage[0x1300] = 2;
            h.engine.Transfer.TB_WRClick();
        } else {
            h.engine.Transfer.TB_RDClick();
        }
        h.tick();
        const QByteArray first = h.lastSent();
        // The first reply is rebuilt from the first request's header, with the controller's 128
        // bytes added for a read.
        ShortBytes firstReply = ShortBytes::fromByteArray(first.left(4));
        if (!write)
            for (int i = 0; i < 128; ++i)
                firstReply.append(controller[size_t(0x1000 + i)]);
        h.reply(firstReply);
        const QByteArray second = h.lastSent();
        QVERIFY(second != first);
        h.reply(firstReply); // the duplicate; the reply to `second` is lost
        // The duplicate of the first reply is ignored: nothing new is sent and RW_Timer stays
        // armed.
        QCOMPARE(h.lastSent(), second);
        QVERIFY(h.engine.RW_Timer.isActive());
        h.tick();
        // The tick repeats the block in flight, and the transfer then runs to its normal end.
        QCOMPARE(h.lastSent(), second);
        serveBlocks(h, controller);
        QCOMPARE(h.lastSent(), write ? hex("04") : hex("02"));
    }

    // Whatever the user interface asks for while a read or a write is on the
    // line waits for its end or is refused with its reason; the transfer goes
    // on to its end, byte-exact, and a write still ends with 04.
    void nothingReplacesATransfer_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("after"); // the command that waited; empty: refused
        // Each action's after is the command expected to go out once the transfer ends; an empty
        // one means the action is refused.
        const struct {
            const char* name;
            QByteArray after;
        } actions[] = { { "queued command", hex("0e") }, { "forced command", hex("10") },
            { "wizard listening", {} }, { "read", {} }, { "write", {} }, { "synchronise all", {} },
            { "command set directly", hex("10") } };
        for (const bool write : { false, true })
            for (int i = 0; i < int(std::size(actions)); ++i)
                QTest::addRow("%s: %s", write ? "write" : "read", actions[i].name)
                    << write << i << actions[i].after;
    }
    void nothingReplacesATransfer()
    {
        QFETCH(bool, write);
        QFETCH(int, action);
        QFETCH(QByteArray, after);
        EngineHarness h;
        MemoryImage controller = patterned();
        CommandEngine& e = h.engine;
        if (write) {
            h.memory.ModuleCopy = h.memory.ConfigImage = controller;
            h.engine.Transfer.DataLoaded = true;
            // Three bytes spread over the area make the write take several blocks, so the transfer
            // is still running after the first one.
            for (int a : { 0x10E1, 0x1250, 0x13C8 })
                h.memory.ConfigImage[size_t(a)] ^= 0x5A;
            e.Transfer.TB_WRClick();
        } else {
            h.engine.Transfer.DataLoaded = true; // an earlier read
            e.Transfer.TB_RDClick();
        }
        h.tick();
        // One block is answered, so the transfer is midway when the action comes.
        QVERIFY(serveBlock(h, controller));
        QVERIFY(e.TransferInProgress());
        // Half read: no longer loaded until the read completes.
        QCOMPARE(e.Transfer.DataLoaded, write);

        const MemoryImage before = h.memory.ConfigImage;
        switch (action) {
        // Queued, forced and directly set commands are accepted but wait. RestartWith is refused,
        // as are another read, write or synchronise all, each with a refusal that names the
        // running transfer.
        case 0: QVERIFY(e.QueueCommand(ShortBytes { Cmd::ClearLevels })); break;
        case 1: QVERIFY(e.ForceCommand(ShortBytes { Cmd::ClearTamperMemory })); break;
        case 2: QVERIFY(!e.RestartWith(ShortBytes { Cmd::Listen })); break;
        case 3: e.Transfer.TB_RDClick(); break;
        case 4: e.Transfer.TB_WRClick(); break;
        case 5: e.Transfer.Synchronizujwszystkieurzdzenia1Click(); break;
        case 6: e.PendingCommand = ShortBytes { Cmd::ClearTamperMemory }; break;
        }
        if (after.isEmpty()) {
            // Exactly one refusal is recorded, and it starts with the running transfer's kind.
            QCOMPARE(h.host.refusals.size(), 1);
            QVERIFY(h.host.refusals[0].startsWith(write ? "Trwa zapis" : "Trwa odczyt"));
        }
        // No action changes the working image mid-transfer.
        QVERIFY(h.memory.ConfigImage == before);
        // A lost reply: the repeat is the transfer's block, not the command.
        const QByteArray inFlight = h.lastSent();
        h.tick();
        QCOMPARE(h.lastSent(), inFlight);
        serveBlocks(h, controller);
        // A write is checked from WriteStart up, since nothing below it is sent.
        for (int a = write ? e.Transfer.WriteStart : 0x1000; a < 0x1400; ++a)
            QCOMPARE(h.memory.ConfigImage[size_t(a)], controller[size_t(a)]);
        QVERIFY(e.Transfer.DataLoaded);
        if (write) {
            QCOMPARE(h.lastSent(), hex("04"));
            // The command that waited goes out only after the 04 or the status reply is answered.
            h.replyHex("04");
        } else {
            QCOMPARE(h.lastSent(), hex("02"));
            h.reply(EngineHarness::statusPayload());
        }
        // A command that waited goes out after the transfer.
        if (!after.isEmpty())
            QCOMPARE(h.lastSent(), after);
        // No message box appears in any of these cases.
        QVERIFY(h.host.messages.isEmpty());
    }

    // A transfer that cannot go on ends as a failure the user is told about:
    // a half read no longer counts as loaded, a half write is reported.
    void brokenTransferIsReported_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("how");
        // Three ways to break a transfer: AbortTransfer, the port closing before a tick, and error
        // reply 80 04.
        const char* names[] = { "Przerwij", "port closed", "error reply" };
        for (const bool write : { false, true })
            for (int i = 0; i < int(std::size(names)); ++i)
                QTest::addRow("%s: %s", write ? "write" : "read", names[i]) << write << i;
    }
    void brokenTransferIsReported()
    {
        QFETCH(bool, write);
        QFETCH(int, how);
        EngineHarness h;
        MemoryImage controller = patterned();
        CommandEngine& e = h.engine;
        e.Transfer.DataLoaded = true;
        if (write) {
            h.memory.ModuleCopy = h.memory.ConfigImage = controller;
            h.memory.ConfigImage[0x1250] ^= 1;
            h.memory.ConfigImage[0x1300] ^= 1;
            e.Transfer.TB_WRClick();
        } else {
            e.Transfer.TB_RDClick();
        }
        h.tick();
        // One block is answered first, so the transfer breaks midway.
        QVERIFY(serveBlock(h, controller));
        switch (how) {
        case 0: e.AbortTransfer(); break;
        case 1:
            h.port.open = false;
            h.tick();
            break;
        case 2: h.replyHex("8004"); break;
        }
        QVERIFY(!e.TransferInProgress());
        // A broken read drops DataLoaded; a broken write leaves it set.
        QCOMPARE(e.Transfer.DataLoaded, write);
        QCOMPARE(h.host.messages.size(), 1);
        QVERIFY2(
            h.host.messages[0].text.startsWith(write ? "Zapis danych przerwany" : "Odczyt danych przerwany"),
            qPrintable(h.host.messages[0].text));
        // The progress bar is cleared at least once.
        QVERIFY(h.host.pbarClears >= 1);
        if (write)
            QVERIFY(h.memory.Differs(0x1300, 1)); // still to be written
        // The cycle goes back to status requests.
        h.port.open = true;
        // With the port back, the next tick sends 02.
        h.tick();
        QCOMPARE(h.lastSent(), hex("02"));
    }

    // An interrupted write keeps what was acknowledged; the next sends the rest.
    void interruptedWriteResumes()
    {
        EngineHarness h;
        h.memory.ConfigImage[0x1200] = 1;
        h.memory.ConfigImage[0x1300] = 2;
        h.engine.Transfer.TB_WRClick();
        h.tick();
        h.replyHex("01120001");
        // The block for 0x1200 was acknowledged before the abort, so it stays in ModuleCopy.
        QCOMPARE(h.lastSent(), hex("0113000102"));
        h.engine.AbortTransfer();
        QVERIFY(!h.memory.Differs(0x1200, 1));
        QVERIFY(h.memory.Differs(0x1300, 1));
        h.engine.Transfer.TB_WRClick();
        h.tick();
        // The next write starts with the unacknowledged 0x1300.
        QCOMPARE(h.lastSent(), hex("0113000102"));
    }

    // A port that goes away ends a read or a write at once: nothing is taken
    // as read or written beyond the acknowledged blocks.
    void portLostEndsTransfer_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void portLostEndsTransfer()
    {
        QFETCH(bool, write);
        EngineHarness h;
        h.memory.ConfigImage[0x1300] = 2;
        if (write)
            h.engine.Transfer.TB_WRClick();
        else
            h.engine.Transfer.TB_RDClick();
        h.tick();
        // PortClosed clears the bar once, drops the active command and leaves 0x1300 still
        // differing, whether a read or a write was running.
        const int clears = h.host.pbarClears;
        h.engine.PortClosed();
        QCOMPARE(h.host.pbarClears, clears + 1);
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::None));
        QVERIFY(!h.engine.Transfer.DataLoaded);
        QVERIFY(h.memory.Differs(0x1300, 1));
        h.engine.PortClosed(); // nothing in flight any more
        // A second PortClosed, with nothing in flight, clears nothing.
        QCOMPARE(h.host.pbarClears, clears + 1);
    }
};

QTEST_GUILESS_MAIN(TestMemoryTransfer)
#include "tst_memorytransfer.moc"
