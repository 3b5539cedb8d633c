/*
 * Drives the controller's command engine through EngineHarness. tick() plays one timer turn, which
 * may send a request through the harness port, and reply() hands the engine an answer, from inside
 * which the next request is often sent at once. The results are read from the recording host, the
 * port's writes and the memory images. The tests cover the order of requests around the status
 * poll (02, 06, 07), the flags that replace the status request, errors and login, transfers and
 * their aborts, short or unmatched replies, listening and the link countdown.
 */
#include "engineharness.h"

#include <QtTest>

class TestCommandEngine : public QObject
{
    Q_OBJECT

private slots:
    void firstRequestIsStatus()
    {
        EngineHarness h;
        // Nothing is active before the first turn; the first tick sends a status request and
        // starts RW_Timer to wait for its answer.
        QVERIFY(h.engine.ActiveCommand.isEmpty());
        h.tick();
        QCOMPARE(h.sent(), QList<QByteArray> { hex("02") });
        // sent() holds the bare commands, while the port got the framed bytes, which begin with
        // the FF FF head.
        QCOMPARE(h.port.writes.first(), hex("ffff03020203"));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::Status));
        QVERIFY(h.engine.RW_Timer.isActive());
    }

    void substitutions_data()
    {
        // Each row sets flags that can replace the status request, and request shows which one
        // wins: RSSI 08 over echo 0A over DIAGNOSTICS 0B, and 0F followed by the eight
        // ChangedDevices bytes only when no switch is set.
        QTest::addColumn<bool>("rssi");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<bool>("diagnostics");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("RSSI wins over echo") << true << true << false << false << hex("08");
        QTest::newRow("echo wins over DIAGNOSTICS") << false << true << true << false << hex("0a");
        QTest::newRow("DIAGNOSTICS") << false << false << true << false << hex("0b");
        QTest::newRow("changed devices") << false << false << false << true << hex("0f8000000000010002");
        QTest::newRow("switch wins over changed") << true << false << false << true << hex("08");
    }
    void substitutions()
    {
        QFETCH(bool, rssi);
        QFETCH(bool, echo);
        QFETCH(bool, diagnostics);
        QFETCH(bool, changed);
        QFETCH(QByteArray, request);
        // Both paths: a queued 02 and the repeated status request.
        for (bool queued : { false, true }) {
            EngineHarness h;
            h.engine.CB_RSSI = rssi;
            h.engine.CB_echo = echo;
            h.engine.CB_DIAGNOSTICS = diagnostics;
            if (changed)
                h.engine.ChangedDevices = { 0x80, 0, 0, 0, 0, 0x01, 0, 0x02 };
            if (queued)
                QVERIFY(h.engine.QueueCommand(ShortBytes { Cmd::Status }));
            else
                h.engine.ActiveCommand = ShortBytes { Cmd::None }; // a finished exchange
            h.tick();
            QCOMPARE(h.lastSent(), request);
        }
    }

    void changedDevicesClearedByReply_data()
    {
        QTest::addColumn<uint8_t>("code");
        QTest::newRow("0F") << uint8_t(0x0F);
        QTest::newRow("0E") << uint8_t(0x0E);
    }
    void changedDevicesClearedByReply()
    {
        QFETCH(uint8_t, code);
        EngineHarness h;
        h.engine.ChangedDevices = { 0, 0, 0, 1, 0, 0, 0, 0 };
        h.engine.ActiveCommand = ShortBytes { Cmd::None };
        // A forced 0E goes out ahead of the 0F that the non-zero ChangedDevices byte would bring,
        // so each row shows which reply clears them.
        if (code == 0x0E)
            h.engine.ForceCommand(ShortBytes { 0x0E });
        h.tick();
        QCOMPARE(uint8_t(h.lastSent().at(0)), code);
        h.reply({ code });
        // Either reply zeroes all eight bytes, and the next 02 is sent from within the reply.
        QCOMPARE(h.engine.ChangedDevices, (std::array<uint8_t, 8> {}));
        QCOMPARE(h.lastSent(), hex("02"));
    }

    // 02 -> 06 -> 07 -> 02, each sent from inside the previous reply.
    void statusCycle()
    {
        EngineHarness h;
        h.tick();
        h.reply(EngineHarness::statusPayload());
        QCOMPARE(h.host.decodedStatusCount(), 1);
        // The stored status frame holds the 83-byte payload plus 5 more bytes.
        QCOMPARE(h.host.statusFrames.last().size(), 83 + 5);
        QCOMPARE(h.lastSent(), hex("06"));
        // The 06 and 07 answers are 97 and 129 bytes long; each becomes one levels entry, and the
        // cycle sends 4 requests: 02, 06, 07, 02.
        h.reply(EngineHarness::filled(0x06, 97));
        QCOMPARE(h.lastSent(), hex("07"));
        h.reply(EngineHarness::filled(0x07, 129));
        QCOMPARE(h.lastSent(), hex("02"));
        QCOMPARE(h.host.levels.size(), 2);
        QCOMPARE(h.sentCount(), 4);
    }

    void userCommandBeforeLevels()
    {
        EngineHarness h;
        h.tick();
        // Queued during the status exchange, 0x10 goes out before the 06 levels request; after its
        // reply the engine goes back to 02, skipping 06 and 07 for that round.
        QVERIFY(h.engine.QueueCommand(ShortBytes { 0x10 }));
        h.reply(EngineHarness::statusPayload());
        QCOMPARE(h.lastSent(), hex("10"));
        h.reply({ 0x10 });
        QCOMPARE(h.lastSent(), hex("02"));
    }

    void haltSendsNothingButLinkRunsOut()
    {
        EngineHarness h;
        h.tick();
        h.reply(EngineHarness::statusPayload()); // countdown 3, then the 06 turn takes it to 2
        h.engine.Conn.Connected = true;
        h.engine.Conn.SentPassword = ShortBytes { 1, 2, 3, 4 };
        // With Halt as the pending command, every tick sends nothing while the link countdown
        // keeps running.
        h.engine.PendingCommand = ShortBytes { Cmd::Halt };
        h.port.clearWritten();
        h.host.statusFrames.clear();
        h.tick();
        // Two ticks use up the countdown without a report; each tick after that reports not
        // connected once more.
        h.tick();
        QCOMPARE(h.host.notConnectedCount(), 0);
        h.tick();
        QCOMPARE(h.host.notConnectedCount(), 1);
        h.tick();
        QCOMPARE(h.host.notConnectedCount(), 2);
        QCOMPARE(h.sentCount(), 0);
        QVERIFY(!h.engine.Conn.Connected);
        // Losing the link also clears Connected and overwrites bytes 0 and 2 of SentPassword with
        // 7 and 0x0E, leaving the others.
        QCOMPARE(h.engine.Conn.SentPassword, (ShortBytes { 7, 2, 0x0E, 4 }));
    }

    void listeningSendsEveryFifthTick()
    {
        EngineHarness h;
        // A forced Listen is sent at once as 09 00, then repeated on every fifth tick: ticks 5,
        // 10, 15 and 20 of the next twenty.
        h.engine.ForceCommand(ShortBytes { Cmd::Listen });
        h.tick();
        QCOMPARE(h.lastSent(), hex("0900"));
        QList<int> sendingTicks;
        for (int t = 1; t <= 20; ++t) {
            const int before = h.sentCount();
            h.tick();
            if (h.sentCount() > before)
                sendingTicks << t;
        }
        QCOMPARE(sendingTicks, (QList<int> { 5, 10, 15, 20 }));
        QCOMPARE(h.host.notConnectedCount(), 1); // only the very first turn, before 09 was active
        // A report keeps listening and goes to the wizard.
        h.reply({ 0x09, 0x03, 0x01, 0x00, 0x12, 0x34, 0x05 });
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::Listen));
        QCOMPARE(h.host.newDevice.size(), 1);
    }

    void error17SendsLoginAtOnce()
    {
        EngineHarness h;
        h.tick();
        // Error 17 in a reply makes the engine send the login at once instead of waiting for a
        // tick: 05, the four password bytes, then 00 01.
        h.reply({ 0x80, 17 });
        QCOMPARE(h.lastSent(), hex("0507020e040001"));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::Login));
        QVERIFY(h.host.memo1Contains(QString::fromUtf8("Rx:  ERROR: PCLINK - brak połączenia")));
        // The password never shows in the trace.
        const QString tx = h.host.memo1.filter(QStringLiteral("Tx")).last();
        QVERIFY2(tx.contains(QStringLiteral("05 ** ** ** ** 00 01")), qPrintable(tx));
    }

    void otherErrorEndsExchange()
    {
        EngineHarness h;
        h.tick();
        // Any other error code is only logged: the exchange ends with None active and nothing
        // resent within the reply, and the next tick asks 02 again.
        h.reply({ 0x80, 0x2A });
        QVERIFY(h.host.memo1Contains(QString::fromUtf8("Rx:  ERROR: Błąd 2A")));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::None));
        QCOMPARE(h.sentCount(), 1);
        QVERIFY(h.engine.RW_Timer.isActive());
        h.tick();
        QCOMPARE(h.lastSent(), hex("02"));
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Known codes map to fixed texts; any other code gives the generic text with the code as
        // two upper-case hex digits, so 5 gives 05 and 255 gives FF.
        QTest::newRow("0") << 0 << QStringLiteral("OK.");
        QTest::newRow("2") << 2 << QString::fromUtf8("Niewłaściwa ilość danych dla tego polecenia");
        QTest::newRow("18") << 18 << QString::fromUtf8("PCLINK - błędne hasło");
        QTest::newRow("5") << 5 << QString::fromUtf8("Błąd 05");
        QTest::newRow("255") << 255 << QString::fromUtf8("Błąd FF");
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ErrorText(uint8_t(code)), text);
    }

    void factoryResetNoLinkIsShown()
    {
        EngineHarness h;
        h.engine.ForceCommand(ShortBytes { Cmd::FactoryReset, 0x55 });
        h.tick();
        // Only the 03 byte goes out; the 0x55 in the forced command is not on the wire.
        QCOMPARE(h.lastSent(), hex("03"));
        h.engine.Transfer.DataLoaded = true;
        h.host.answers = { MsgAnswer::Yes };
        h.host.statusFrames.clear();
        // Unlike error17SendsLoginAtOnce, error 17 during a factory reset brings no login: the
        // user gets one Yes-only box, the panel goes not connected, loaded data is dropped and
        // RW_Timer stops, so only the 03 was ever sent.
        h.reply({ 0x80, 17 });
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.messages.first().text, QString::fromUtf8("Brak połączenia"));
        QCOMPARE(h.host.messages.first().buttons, MsgButtons::Yes);
        QCOMPARE(h.host.notConnectedCount(), 1);
        QVERIFY(!h.engine.Transfer.DataLoaded);
        QVERIFY(!h.engine.RW_Timer.isActive());
        QCOMPARE(h.sentCount(), 1);
    }

    void factoryResetDone()
    {
        EngineHarness h;
        h.engine.ForceCommand(ShortBytes { Cmd::FactoryReset });
        h.tick();
        h.host.events.clear();
        h.reply({ 0x03 });
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.messages.first().text, QStringLiteral("Przywrócono ustawienia fabryczne."));
        // The status indicator is turned off before the message is shown, and polling then resumes
        // with 02.
        QCOMPARE(h.host.events, (QStringList { "STAT-", "MSG" }));
        QCOMPARE(h.lastSent(), hex("02"));
    }

    void mismatchResendsAtOnce()
    {
        EngineHarness h;
        h.tick();
        // A reply whose code is not the request's (06 to a 02) is not decoded; the same 02 is sent
        // again straight from the reply.
        h.reply({ 0x06 });
        QCOMPARE(h.sent(), (QList<QByteArray> { hex("02"), hex("02") }));
        QCOMPARE(h.host.decodedStatusCount(), 0);
    }

    void noStatKeepsAskingWithoutDecoding()
    {
        EngineHarness h;
        // With CB_stop the engine keeps polling 02 from each reply but passes no status to the
        // host, and ActiveCommand stays None.
        h.engine.CB_stop = true;
        h.engine.ActiveCommand = ShortBytes { Cmd::None };
        h.tick();
        QCOMPARE(h.lastSent(), hex("02"));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::None));
        h.reply(EngineHarness::statusPayload());
        h.reply(EngineHarness::statusPayload());
        QCOMPARE(h.sent(), (QList<QByteArray> { hex("02"), hex("02"), hex("02") }));
        QCOMPARE(h.host.decodedStatusCount(), 0);
    }

    void abortThenLateReply()
    {
        EngineHarness h;
        QVERIFY(h.engine.QueueCommand(ShortBytes { Cmd::ReadBlock }));
        h.tick();
        // The read-block request is 00, the address 0x1000 in two bytes, then the length 0x80,
        // that is 128 bytes.
        QCOMPARE(h.lastSent(), hex("00100080"));
        // Aborting clears the progress bar and updates the host once, ends the exchange and stops
        // RW_Timer; XferAddr stays where the read began.
        h.engine.AbortTransfer();
        QCOMPARE(h.host.pbarClears, 1);
        QCOMPARE(h.host.updates, 1);
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::None));
        QVERIFY(!h.engine.RW_Timer.isActive());
        QCOMPARE(h.engine.Transfer.XferAddr, uint16_t(0x1000));

        ShortBytes late { 0x00, 0x10, 0x00, 0x80 };
        for (int i = 0; i < 128; ++i)
            late.append(0xAA);
        // A full 128-byte answer to the aborted read arrives late: it is not copied into
        // ConfigImage, whose byte at 0x1000 stays 0, and polling resumes with 02.
        h.reply(late);
        QCOMPARE(h.lastSent(), hex("02"));
        QCOMPARE(h.memory.ConfigImage[0x1000], uint8_t(0));
    }

    void traceFramesAreDecodedThenResend()
    {
        EngineHarness h;
        h.tick();
        // 90 and A0 frames are traces, not answers: each goes to the host and the pending 02 is
        // sent again, for 3 sends in all.
        h.reply({ 0x90, 0x00, 0x05, 0xA3, 0x00, 0x21 });
        h.reply({ 0xA0, 0x01, 0x02, 0x02, 0x77 });
        QCOMPARE(h.host.trace90.size(), 1);
        QCOMPARE(h.host.trace90.first(), (ShortBytes { 0x90, 0x00, 0x05, 0xA3, 0x00, 0x21 }));
        QCOMPARE(h.host.traceA0.size(), 1);
        // From the length byte on: Lf, payload, sum.
        QCOMPARE(h.host.traceA0.first().mid(0, 6), (ShortBytes { 0x07, 0xA0, 0x01, 0x02, 0x02, 0x77 }));
        QCOMPARE(h.sentCount(), 3);
    }

    // A reply shorter than its layout is never decoded from stale bytes.
    void shortRepliesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // Each reply starts with the right code but stops before its layout ends.
        QTest::newRow("status") << hex("02") << hex("02010203");
        QTest::newRow("login") << hex("05") << hex("0513");
        QTest::newRow("levels") << hex("06") << hex("0601020304");
        QTest::newRow("rf level") << hex("08") << hex("08");
        QTest::newRow("delete siren") << hex("2002") << hex("2002");
        QTest::newRow("read block") << hex("00") << hex("001000");
        QTest::newRow("device report") << hex("09") << hex("0903010203");
    }
    void shortRepliesAreDropped()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        EngineHarness h;
        h.engine.ForceCommand(ShortBytes::fromByteArray(request));
        h.tick();
        const ShortBytes before = h.engine.ActiveCommand;
        const int sent = h.sentCount();
        // Deleting siren index 2 would clear ModuleCopy from 0x11B3 + 4 * 2 = 0x11BB, so this byte
        // shows whether the short 2002 reply was acted on.
        h.memory.ModuleCopy[0x11BB] = 0x42;
        h.reply(ShortBytes::fromByteArray(reply));
        QVERIFY(h.host.memo1Contains(QStringLiteral("SHORT REPLY")));
        QCOMPARE(h.host.decodedStatusCount(), 0);
        QVERIFY(h.host.levels.isEmpty() && h.host.rfLevels.isEmpty() && h.host.newDevice.isEmpty());
        QVERIFY(h.host.sirensDeleted.isEmpty());
        QCOMPARE(h.memory.ModuleCopy[0x11BB], uint8_t(0x42));
        // Nothing changes: the request stays active and is not resent here, and RW_Timer stays on,
        // so the next tick repeats it.
        QCOMPARE(h.engine.ActiveCommand, before);
        QCOMPARE(h.sentCount(), sent);
        QVERIFY(h.engine.RW_Timer.isActive()); // repeated on the next tick
    }

    void endOfWriteQueuesSirens_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QByteArray>("next");
        QTest::newRow("sirens changed") << 0x05 << hex("0c0500");
        QTest::newRow("none") << 0 << hex("02");
    }
    void endOfWriteQueuesSirens()
    {
        QFETCH(int, mask);
        QFETCH(QByteArray, next);
        EngineHarness h;
        // A non-zero siren resync mask in the written image makes the end-of-write reply send 0C
        // with that mask and 00; a zero mask goes straight back to 02.
        h.memory.ConfigImage[Mem::SirenResyncMaskAddr] = uint8_t(mask);
        h.engine.ForceCommand(ShortBytes { Cmd::EndOfWrite });
        h.tick();
        h.reply({ 0x04 });
        QCOMPARE(h.lastSent(), next);
    }

    // The sirens' reconfiguration never replaces a command the user queued
    // during the write: it goes out right after it.
    void endOfWriteKeepsUserCommand()
    {
        EngineHarness h;
        h.memory.ConfigImage[Mem::SirenResyncMaskAddr] = 0x05;
        h.engine.ForceCommand(ShortBytes { Cmd::EndOfWrite });
        h.tick();
        // 0E is queued while 04 is in flight, so it goes first, then 0C 05 00, then 02.
        QVERIFY(h.engine.QueueCommand(ShortBytes { Cmd::ClearLevels }));
        h.reply({ 0x04 });
        QCOMPARE(h.lastSent(), hex("0e"));
        h.reply({ 0x0E });
        QCOMPARE(h.lastSent(), hex("0c0500"));
        h.reply({ 0x0C });
        QCOMPARE(h.lastSent(), hex("02"));
    }

    // A reply handled in an event loop nested in the building of a queued
    // write (the question, the closing pause) does not start it again.
    void replyInsideNestedLoop_data()
    {
        QTest::addColumn<bool>("inPause");
        QTest::newRow("inside the question") << false;
        QTest::newRow("inside the pause") << true;
    }
    void replyInsideNestedLoop()
    {
        QFETCH(bool, inPause);
        EngineHarness h;
        h.tick();
        QCOMPARE(h.lastSent(), hex("02"));
        int nested = 0;
        // Only the first nested call sends the late 07, so each row has a single reply landing
        // inside the write's own work.
        const auto lateReply = [&] {
            if (nested++ == 0)
                h.reply({ 0x07 }); // late, matches nothing in flight
        };
        h.host.DefaultAnswer = MsgAnswer::No; // nothing changed, write nothing
        if (inPause)
            h.engine.Delay = [&](int) { lateReply(); };
        else
            h.host.onMessage = [&](const RecordingHost::Message&) { lateReply(); };
        h.engine.Transfer.TB_WRClick();
        h.tick();
        // One question, one PBAR_SET event and one 04 show the write was built once, and nothing
        // is left queued after it.
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.events.count(QStringLiteral("PBAR_SET")), 1);
        QCOMPARE(h.sent().count(hex("04")), 1);
        QCOMPARE(h.lastSent(), hex("04"));
        QVERIFY(h.engine.NothingQueued());
    }

    // A turn skipped while listening still leaves the listening repeated.
    void listeningKeepsItsTimerAfterFrames()
    {
        EngineHarness h;
        h.engine.ForceCommand(ShortBytes { Cmd::Listen });
        h.tick();
        // Neither a trace frame nor a device report may leave listening without its repeat timer.
        h.reply({ 0x90, 0x00, 0x05, 0xA3, 0x00, 0x21 });
        QVERIFY(h.engine.RW_Timer.isActive());
        h.reply({ 0x09, 0x03, 0x01, 0x00, 0x12, 0x34, 0x05 });
        QVERIFY(h.engine.RW_Timer.isActive());
    }

    void deleteSirenClearsModuleCopy_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("siren 3") << 2;
        QTest::newRow("index above 3") << 7;
    }
    void deleteSirenClearsModuleCopy()
    {
        QFETCH(int, index);
        EngineHarness h;
        // All 16 siren serial bytes, four slots of four, are set to 0x11 so that a clear shows; an
        // index above 3 has no slot, and its serial counts as 0.
        for (int a = Mem::SirenSerials; a < Mem::SirenSerials + 16; ++a)
            h.memory.ModuleCopy[size_t(a)] = 0x11;
        const uint32_t held = index <= 3 ? ReadSerial(h.memory.ModuleCopy, Mem::SirenSerials + 4 * index) : 0;
        QVERIFY(index > 3 || held != 0);
        h.engine.ForceCommand(ShortBytes { Cmd::DeleteSiren, uint8_t(index) });
        h.tick();
        h.reply({ 0x20, uint8_t(index), 40 });
        for (int a = Mem::SirenSerials; a < Mem::SirenSerials + 16; ++a) {
            // For index 2 the cleared bytes are 0x11BB to 0x11BE; for index 7 no byte is cleared.
            const bool cleared = index <= 3 && a >= 0x11B3 + 4 * index && a < 0x11B3 + 4 * index + 4;
            QCOMPARE(h.memory.ModuleCopy[size_t(a)], uint8_t(cleared ? 0 : 0x11));
        }
        // The reply's third byte, 40, is passed to the host with the index.
        QCOMPARE(h.host.sirensDeleted, (QList<std::pair<int, int>> { { index, 40 } }));
        // The serial it held, for the record; no slot held none.
        QCOMPARE(h.host.deletedSirenSerials, QList<uint32_t> { held });
        QCOMPARE(h.lastSent(), hex("02"));
    }

    void txOnly()
    {
        EngineHarness h;
        h.engine.CB_TX = true;
        h.host.rawCommand = ShortBytes { 0x0A, 0x01 };
        // In TX-only mode the tick sends nothing; each TxEmptyHandler call writes host.rawCommand
        // again and no reply is awaited, so ActiveCommand stays empty.
        h.tick();
        QCOMPARE(h.sentCount(), 0);
        h.engine.TxEmptyHandler();
        h.engine.TxEmptyHandler();
        QCOMPARE(h.sent(), (QList<QByteArray> { hex("0a01"), hex("0a01") }));
        QVERIFY(h.engine.ActiveCommand.isEmpty());
        QVERIFY(IsSingle(h.engine.PendingCommand, Cmd::None));
    }

    void closedPortOnlyCountsDown()
    {
        EngineHarness h;
        h.engine.Conn.Connected = true;
        h.port.open = false;
        // With the port closed nothing is sent, but a countdown of 1 still runs out within two
        // ticks and reports not connected once.
        h.engine.LinkCountdown = 1;
        h.tick();
        h.tick();
        QCOMPARE(h.sentCount(), 0);
        QCOMPARE(h.host.notConnectedCount(), 1);
        QVERIFY(!h.engine.Conn.Connected);
    }

    void queueingRespectsPendingCommand()
    {
        EngineHarness h;
        QVERIFY(h.engine.QueueCommand(ShortBytes { 0x10 }));
        // A second command is refused while the first is pending, and queuing starts RW_Timer;
        // once PendingCommand is cleared, the next command is accepted.
        QVERIFY(!h.engine.QueueCommand(ShortBytes { 0x0E }));
        QVERIFY(h.engine.RW_Timer.isActive());
        h.engine.PendingCommand = ShortBytes();
        QVERIFY(h.engine.QueueCommand(ShortBytes { 0x0E }));
        QCOMPARE(h.engine.PendingCommand, ShortBytes { 0x0E });
    }
};

QTEST_GUILESS_MAIN(TestCommandEngine)
#include "tst_commandengine.moc"
