// The engine knows which controller its configuration belongs to, tells the
// user when another one is on the line, writes into it only knowingly, says
// when a transfer ended unfinished, and does not count unusable replies as
// a live link.
#include "engineharness.h"

#include <QtTest>

namespace
{
const QString Notice = QString::fromUtf8(
    "Podłączono inny kontroler: SN 222. Wczytana konfiguracja pochodzi z kontrolera SN 111.");

// Connected to the controller with this serial, as the status decoder leaves it.
void connectAs(EngineHarness& h, uint32_t serial)
{
    h.identity.serial = serial;
    h.engine.Conn.Identified(QStringLiteral("1.02 2016-05-20"), false);
}

// One status request answered by the controller with this serial (the
// harness's host does not decode the reply: the identity is set as the
// status panel would set it).
void statusFrom(EngineHarness& h, uint32_t serial)
{
    h.tick();
    connectAs(h, serial);
    h.reply(EngineHarness::statusPayload());
    // The levels that follow every status reply, so the next tick asks 02.
    h.reply(EngineHarness::filled(Cmd::Levels1, 97));
    h.reply(EngineHarness::filled(Cmd::Levels2, 129));
}

int warningsWith(const RecordingHost& host, const QString& part)
{
    int n = 0;
    for (const auto& m : host.messages)
        n += m.text.contains(part) ? 1 : 0;
    return n;
}
} // namespace

class TestControllerOrigin : public QObject
{
    Q_OBJECT

private slots:
    void anotherControllerIsNamedOnceAtItsFirstStatus()
    {
        EngineHarness h;
        h.engine.Origin.fromController(111);
        h.engine.Transfer.DataLoaded = true;
        statusFrom(h, 222);
        QCOMPARE(h.host.messages.size(), 1);
        QCOMPARE(h.host.messages[0].text, Notice);
        QCOMPARE(h.host.messages[0].kind, MsgKind::Warning);
        // What was read is not this controller's.
        QVERIFY(!h.engine.Transfer.DataLoaded);

        for (int i = 0; i < 3; ++i)
            statusFrom(h, 222);
        QCOMPARE(h.host.messages.size(), 1);
        // Its own controller again, then the other one once more: told again.
        statusFrom(h, 111);
        statusFrom(h, 222);
        QCOMPARE(h.host.decodedStatusCount(), 6);
        QCOMPARE(warningsWith(h.host, Notice), 2);
    }

    void nothingToTellWithoutAnOrigin_data()
    {
        QTest::addColumn<uint32_t>("origin");
        QTest::addColumn<uint32_t>("line");
        QTest::newRow("nothing loaded") << 0u << 222u;
        QTest::newRow("the same controller") << 222u << 222u;
    }
    void nothingToTellWithoutAnOrigin()
    {
        QFETCH(uint32_t, origin);
        QFETCH(uint32_t, line);
        EngineHarness h;
        h.engine.Origin.fromFile(QStringLiteral("x.kvr"), origin);
        statusFrom(h, line);
        QVERIFY(h.engine.Conn.Connected);
        QVERIFY(h.host.messages.isEmpty());
    }

    // After a login the read offer itself names the controller and, for
    // another one, says where the configuration came from: one box, not two.
    void readOfferNamesTheController()
    {
        EngineHarness h;
        h.engine.Origin.fromFile(QStringLiteral("dom.kvr"), 111);
        h.tick();
        h.reply({ 0x80, 17 });
        h.reply({ 0x05, 19, 0x00, 0x00, 222 });
        QVERIFY(!h.engine.Conn.Connected); // the status reply says who it is
        QVERIFY(h.engine.MsgTimer.isActive());
        h.engine.MsgTimerTimer();
        QVERIFY(h.host.messages.isEmpty());
        connectAs(h, 222);
        h.reply(EngineHarness::statusPayload());
        QVERIFY(h.host.messages.isEmpty());
        h.engine.MsgTimerTimer();
        QCOMPARE(h.host.messages.size(), 1);
        const QString text = h.host.messages[0].text;
        QVERIFY2(text.contains(QStringLiteral("KVR-210 v.1.02 2016-05-20, SN 222")), qPrintable(text));
        QVERIFY(text.contains(Notice));
        QVERIFY(text.endsWith(QString::fromUtf8("Odczytać dane?")));
    }

    // Writing into another controller: a question naming both whose default
    // writes nothing; Yes writes the whole range, not only "what changed".
    void writeIntoAnotherControllerOnlyKnowingly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("default (No)") << int(MsgAnswer::No);
        QTest::newRow("closed otherwise") << int(MsgAnswer::Other);
        QTest::newRow("Yes") << int(MsgAnswer::Yes);
    }
    void writeIntoAnotherControllerOnlyKnowingly()
    {
        QFETCH(int, answer);
        EngineHarness h;
        h.engine.Origin.fromController(111);
        connectAs(h, 222);
        h.engine.Transfer.WriteStart = 0x10C8;
        h.memory.cfg(0x1200) = 0x55; // one change, as against 111's copy
        h.host.answers = { MsgAnswer(answer) };
        h.engine.Transfer.TB_WRClick();
        h.tick();
        QCOMPARE(h.host.messages.size(), 1);
        const auto& q = h.host.messages[0];
        QCOMPARE(q.buttons, MsgButtons::YesNoDefaultNo);
        QVERIFY(q.text.startsWith(Notice));
        QVERIFY(q.text.contains(
            QString::fromUtf8("Zapisać konfigurację kontrolera SN 111 do kontrolera SN 222?")));
        if (MsgAnswer(answer) != MsgAnswer::Yes) {
            QCOMPARE(h.lastSent(), hex("02"));
            for (const QByteArray& s : h.sent())
                QVERIFY(s.at(0) != char(Cmd::WriteBlock));
            return;
        }
        QCOMPARE(h.lastSent().left(4), hex("0110c880"));
        // Written whole, it is now 222's configuration.
        for (int i = 0; i < 64 && h.engine.ActiveCommand[0] == Cmd::WriteBlock; ++i) {
            const QByteArray s = h.lastSent();
            h.reply(ShortBytes::fromByteArray(s.left(4)));
        }
        QCOMPARE(h.engine.Origin.serial(), 222u);
    }

    // An error reply ends a read or a write: the user is told it did not
    // finish, and the progress bar does not stay as if it ran.
    void transferEndedByAnErrorIsReported_data()
    {
        QTest::addColumn<uint8_t>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("write") << uint8_t(Cmd::WriteBlock)
                               << QString::fromUtf8("Zapis danych przerwany");
        QTest::newRow("read") << uint8_t(Cmd::ReadBlock)
                              << QString::fromUtf8("Odczyt danych przerwany");
    }
    void transferEndedByAnErrorIsReported()
    {
        QFETCH(uint8_t, code);
        QFETCH(QString, said);
        EngineHarness h;
        connectAs(h, 111);
        h.memory.cfg(0x1200) = 0x55;
        if (code == Cmd::WriteBlock)
            h.engine.Transfer.TB_WRClick();
        else
            h.engine.Transfer.TB_RDClick();
        h.tick();
        QCOMPARE(uint8_t(h.lastSent().at(0)), code);
        const int clears = h.host.pbarClears;
        h.reply({ 0x80, 17 });
        QCOMPARE(warningsWith(h.host, said), 1);
        QVERIFY(warningsWith(h.host, QStringLiteral("PCLINK - brak połączenia")) == 1);
        QVERIFY(h.host.pbarClears > clears);
        QCOMPARE(uint8_t(h.lastSent().at(0)), Cmd::Login); // the link is taken up again
    }

    // Status replies too short to use reload nothing: the panel goes to not
    // connected as for a silent line, and says why.
    void unusableRepliesAreNoSignOfLife()
    {
        EngineHarness h;
        statusFrom(h, 111);
        const int before = h.host.notConnectedCount();
        for (int i = 0; i < 5; ++i) {
            h.reply(EngineHarness::filled(Cmd::Status, 20));
            h.tick();
        }
        QVERIFY(h.host.notConnectedCount() > before);
        QVERIFY(!h.engine.Conn.Connected);
        QVERIFY(!h.host.stale.isEmpty());
        QVERIFY(h.host.stale.last().contains(QString::fromUtf8("niepełne")));

        // A usable reply is life again, and no reason is given any more.
        h.reply(EngineHarness::statusPayload());
        h.reply(EngineHarness::filled(Cmd::Levels1, 97));
        h.reply(EngineHarness::filled(Cmd::Levels2, 129));
        const int staleCount = int(h.host.stale.size());
        const int notConnected = h.host.notConnectedCount();
        for (int i = 0; i < 3; ++i)
            statusFrom(h, 111);
        QCOMPARE(h.host.notConnectedCount(), notConnected);
        QCOMPARE(int(h.host.stale.size()), staleCount);
    }

    // Closing the port ends a transfer in flight, drops a read offer still
    // waiting and shows not connected, at once.
    void portClosedLeavesNothingLive()
    {
        EngineHarness h;
        connectAs(h, 111);
        h.engine.Transfer.TB_RDClick();
        h.tick();
        QCOMPARE(uint8_t(h.lastSent().at(0)), Cmd::ReadBlock);
        h.engine.MsgTimer.start();
        const int clears = h.host.pbarClears;
        h.port.open = false;
        h.engine.PortClosed();
        QVERIFY(!h.engine.MsgTimer.isActive());
        QVERIFY(!h.engine.Conn.Connected);
        QCOMPARE(h.host.events.last(), QStringLiteral("STAT-"));
        QVERIFY(IsSingle(h.engine.ActiveCommand, Cmd::None));
        QVERIFY(h.host.pbarClears > clears);
        // The broken read is reported; no read offer follows.
        const auto told = h.host.messages.size();
        h.engine.MsgTimerTimer();
        QCOMPARE(h.host.messages.size(), told);
    }
};

QTEST_GUILESS_MAIN(TestControllerOrigin)

#include "tst_controllerorigin.moc"
