/*
 * Drives FrameLink through a FakePort and a RecordingListener that stands in for the command
 * engine. Rig builds the three together and pushes received bytes into the fake port before
 * signalling the link with the pending count. Tests then compare the port's writes, purges and
 * receive requests, the listener's dispatched buffers, trace lines and event order, and the link's
 * leftover Rx_Str. The cases cover framing and password masking on send and the refusal of
 * oversized or failed sends. They also cover resynchronisation after noise, bad sums and bad
 * lengths, reads split across events, lamp colour stepping and the purge on a failed read.
 */
#include "fakeport.h"
#include "link/frame.h"
#include "link/framelink.h"

#include <QRegularExpression>
#include <QtTest>

namespace
{

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Plays the command engine: keeps the lamp, records what the frame layer
// reports and empties the buffer on dispatch as the real dispatcher does.
class RecordingListener : public FrameListener
{
public:
    // Starts Gray; frameAccepted advances it with LinkLamp::NextColour, so lampSequence can read
    // the colour after each frame.
    uint32_t lamp = LinkLamp::Gray;
    QStringList trace;
    QList<QByteArray> dispatched;
    // Ordered log of callbacks, used by goodFrameOrder to check the sequence of acceptance, trace
    // and dispatch.
    QStringList events;
    int closedSends = 0;

    void frameAccepted() override
    {
        lamp = LinkLamp::NextColour(lamp);
        events << QStringLiteral("accepted");
    }
    void DispatchReply(ShortBytes& rx) override
    {
        dispatched << rx.toByteArray();
        events << QStringLiteral("dispatch");
        // Rows that dispatch expect Rx_Str to be empty afterwards, which matches this clear of the
        // handed-over buffer, trailing bytes included.
        rx.clear();
    }
    void linkTrace(const QString& line) override
    {
        trace << line;
        events << QStringLiteral("trace");
    }
    void sendOnClosedPort() override { ++closedSends; }

    // Counts trace lines whose text right after the SS:mmm stamp and its space begins with prefix;
    // the prefix is escaped so its spaces and colon match literally.
    int linesStartingAfterStamp(const QString& prefix) const
    {
        const QRegularExpression re(
            QStringLiteral("^\\d\\d:\\d\\d\\d ") + QRegularExpression::escape(prefix));
        int n = 0;
        for (const QString& l : trace)
            n += re.match(l).hasMatch() ? 1 : 0;
        return n;
    }
};

struct Rig {
    FakePort port;
    RecordingListener listener;
    // Declared after port and listener, so both are constructed before the link takes references
    // to them.
    FrameLink link { port, listener };

    void receive(const QByteArray& bytes)
    {
        // The whole pending count is passed at once, so each call is a single receive event.
        port.feed(bytes);
        link.CommRxCharSignal(nullptr, port.pending());
    }
};

} // namespace

class TestFrameLink : public QObject
{
    Q_OBJECT

private slots:
    void sendFrame_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("dump");
        // The last two bytes are the 16-bit sum of all earlier bytes: FF+FF+03+02 = 0x0203.
        QTest::newRow("status") << hex("02") << hex("ffff03020203") << QStringLiteral("FF FF 03 02 02 03 ");
        QTest::newRow("read block") << hex("00100080") << hex("ffff06001000800294")
                                    << QStringLiteral("FF FF 06 00 10 00 80 02 94 ");
        // The service password never reaches the trace; the wire carries it unchanged.
        QTest::newRow("login") << hex("0531323334") << hex("ffff07053132333402d4")
                               << QStringLiteral("FF FF 07 05 ** ** ** ** 02 D4 ");
        // Masking covers every byte after the 05 command byte, one byte here, yet the sum 0x0238
        // is still taken over the real 31.
        QTest::newRow("short login") << hex("0531") << hex("ffff0405310238")
                                     << QStringLiteral("FF FF 04 05 ** 02 38 ");
    }
    void sendFrame()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        QFETCH(QString, dump);
        Rig rig;
        // A partial head left over from earlier, which SendFrame must drop.
        rig.link.Rx_Str = ShortBytes { 0xFF, 0xFF, 0x03 };
        rig.link.SendFrame(ShortBytes::fromByteArray(payload));
        QCOMPARE(rig.port.writes, QList<QByteArray> { wire });
        QVERIFY(rig.link.Rx_Str.isEmpty());
        QCOMPARE(rig.listener.trace.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d\\d Tx       : "))
                     .match(rig.listener.trace[0])
                     .hasMatch(),
            qPrintable(rig.listener.trace[0]));
        // Skips the 7-character stamp and the 11-character "Tx       : " label so only the hex
        // dump is compared.
        QCOMPARE(rig.listener.trace[0].mid(7 + 11), dump);
    }

    void sendOnClosedPort()
    {
        Rig rig;
        rig.port.open = false;
        rig.link.Rx_Str = ShortBytes { 0xFF, 0xFF };
        rig.link.SendFrame(ShortBytes { 0x02 });
        QVERIFY(rig.port.writes.isEmpty());
        QVERIFY(rig.listener.trace.isEmpty());
        QCOMPARE(rig.listener.closedSends, 1);
    }

    // A payload whose length byte would wrap is refused; a failed write is
    // not traced as sent.
    void unsendableFrames_data()
    {
        QTest::addColumn<int>("payloadLength");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<int>("written");
        // 250 payload bytes give a 255-byte frame (2 head, 1 length, 250, 2 sum), the ShortBytes
        // maximum, so one byte more cannot fit.
        QTest::newRow("250 bytes fit") << 250 << false << 1;
        QTest::newRow("251 bytes refused") << 251 << false << 0;
        QTest::newRow("255 bytes refused") << 255 << false << 0;
        QTest::newRow("write fails") << 1 << true << 0;
    }
    void unsendableFrames()
    {
        QFETCH(int, payloadLength);
        QFETCH(bool, writeFails);
        QFETCH(int, written);
        Rig rig;
        rig.port.failWrites = writeFails;
        ShortBytes payload;
        while (payload.size() < payloadLength)
            payload.append(0x02);
        rig.link.SendFrame(payload);
        QCOMPARE(int(rig.port.writes.size()), written);
        QCOMPARE(int(rig.listener.trace.size()), written);
        // The length byte is the payload size plus two, which is 252 for the 250-byte row.
        if (written)
            QCOMPARE(uint8_t(rig.port.writes[0][2]), uint8_t(payloadLength + 2));
    }

    void receive_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("dispatched");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<int>("wrongCrc");

        const QByteArray status = hex("ffff03020203");
        // Length 0x86 = 134 is a payload of 132 bytes (00 plus 131 x 5A) plus two, the largest
        // accepted; the whole frame is 137 bytes.
        QByteArray block = hex("ffff86") + QByteArray(1, '\0') + QByteArray(131, '\x5a');
        block = AddFrameSum(ShortBytes::fromByteArray(block)).toByteArray();
        // One more payload byte gives length 0x87 = 135, which no longer counts as a frame start.
        QByteArray tooLong = hex("ffff87") + QByteArray(1, '\0') + QByteArray(132, '\x5a');
        tooLong = AddFrameSum(ShortBytes::fromByteArray(tooLong)).toByteArray();

        QTest::newRow("one frame") << QList<QByteArray> { status } << QList<QByteArray> { status }
                                   << QByteArray() << 0;
        QTest::newRow("leading 00 dropped")
            << QList<QByteArray> { hex("00") + status } << QList<QByteArray> { status } << QByteArray() << 0;
        // FF FF 87 is skipped and the status frame behind it is still found.
        QTest::newRow("length 135 is no start") << QList<QByteArray> { hex("ffff87") + status }
                                                << QList<QByteArray> { status } << QByteArray() << 0;
        // Resynchronisation drops it byte by byte down to its last four bytes.
        QTest::newRow("whole 135 frame refused")
            << QList<QByteArray> { tooLong } << QList<QByteArray> {} << tooLong.right(4) << 0;
        QTest::newRow("largest frame") << QList<QByteArray> { block.left(70), block.mid(70) }
                                       << QList<QByteArray> { block } << QByteArray() << 0;
        // Four buffered bytes are kept as they are and wait for more.
        QTest::newRow("four bytes wait")
            << QList<QByteArray> { hex("ffff0302") } << QList<QByteArray> {} << hex("ffff0302") << 0;
        QTest::newRow("split in two") << QList<QByteArray> { hex("ffff03"), hex("020203") }
                                      << QList<QByteArray> { status } << QByteArray() << 0;
        QTest::newRow("incomplete waits")
            << QList<QByteArray> { hex("ffff060010") } << QList<QByteArray> {} << hex("ffff060010") << 0;
        // After the bad sum, leading bytes are dropped until four remain, too few to judge, and
        // one WRONG CRC line is traced.
        QTest::newRow("wrong sum") << QList<QByteArray> { hex("ffff03020204") } << QList<QByteArray> {}
                                   << hex("03020204") << 1;
        QTest::newRow("wrong sum then good frame")
            << QList<QByteArray> { hex("ffff03020204"), status } << QList<QByteArray> { hex("ffff03020203") }
            << QByteArray() << 1;
        // The whole buffer, trailing bytes included, is dispatched, and the listener's clear then
        // empties it.
        QTest::newRow("extra bytes discarded")
            << QList<QByteArray> { status + hex("aabbcc") } << QList<QByteArray> { status + hex("aabbcc") }
            << QByteArray() << 0;
        // Length 02 leaves no room for a payload, so FF FF 02 is no start; its first byte is
        // dropped and the four that remain wait.
        QTest::newRow("no payload is not processed")
            << QList<QByteArray> { hex("ffff0201ff") } << QList<QByteArray> {} << hex("ff0201ff") << 0;
        // Nothing waits for a later receive event once a whole frame is there.
        QTest::newRow("wrong sum and good frame in one batch")
            << QList<QByteArray> { hex("ffff03020204") + status } << QList<QByteArray> { status }
            << QByteArray() << 1;
        // Heads with lengths 0, 1 and 2 are each skipped in turn within the one receive.
        QTest::newRow("length 0..2 does not block")
            << QList<QByteArray> { hex("ffff00ffff01ffff02") + status } << QList<QByteArray> { status }
            << QByteArray() << 0;
    }
    void receive()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, dispatched);
        QFETCH(QByteArray, left);
        QFETCH(int, wrongCrc);
        Rig rig;
        for (const QByteArray& c : chunks)
            rig.receive(c);
        QCOMPARE(rig.listener.dispatched, dispatched);
        QCOMPARE(rig.link.Rx_Str.toByteArray(), left);
        // Each row counts the bad-sum trace lines and expects one OK trace line per dispatched
        // frame.
        QCOMPARE(rig.listener.linesStartingAfterStamp(QStringLiteral("WRONG CRC   : ")), wrongCrc);
        QCOMPARE(rig.listener.linesStartingAfterStamp(QStringLiteral("Rx CRC OK: ")), int(dispatched.size()));
    }

    void frameSplitIntoSingleBytes()
    {
        Rig rig;
        const QByteArray frame = hex("ffff06001000800294");
        for (int i = 0; i < frame.size(); ++i) {
            // No byte before the last completes the frame, so nothing may be dispatched early.
            QVERIFY(rig.listener.dispatched.isEmpty());
            rig.receive(frame.mid(i, 1));
        }
        QCOMPARE(rig.listener.dispatched, QList<QByteArray> { frame });
    }

    void goodFrameOrder()
    {
        // Lamp and engine timers first, then the trace of the whole buffer, then the reply.
        Rig rig;
        rig.receive(hex("ffff03020203ee"));
        QCOMPARE(rig.listener.events, (QStringList { "accepted", "trace", "dispatch" }));
        // The OK trace shows the whole buffer, including the trailing EE.
        QVERIFY(rig.listener.trace[0].endsWith(QStringLiteral("Rx CRC OK: FF FF 03 02 02 03 EE ")));
    }

    void lampSequence()
    {
        Rig rig;
        QList<uint32_t> seen;
        for (int i = 0; i < 3; ++i) {
            rig.receive(hex("ffff03020203"));
            seen << rig.listener.lamp;
        }
        // From Gray the colour steps to 0x008000 and then alternates with 0x00BB5E on each
        // accepted frame, while Teal below is left as it is.
        QCOMPARE(seen, (QList<uint32_t> { 0x008000, 0x00BB5E, 0x008000 }));
        rig.listener.lamp = LinkLamp::Teal;
        rig.receive(hex("ffff03020203"));
        QCOMPARE(rig.listener.lamp, LinkLamp::Teal);
    }

    void failedReadPurges()
    {
        Rig rig;
        rig.receive(hex("ffff03"));
        // The head arrives first; the second receive fails, which must purge the port and drop the
        // buffered FF FF 03.
        rig.port.failReads = true;
        rig.receive(hex("020203"));
        QCOMPARE(rig.port.purges, 1);
        QVERIFY(rig.link.Rx_Str.isEmpty());
        QVERIFY(rig.listener.dispatched.isEmpty());
    }

    void nothingReadWithoutCountOrPort()
    {
        Rig rig;
        rig.port.feed(hex("ffff03020203"));
        // A zero count reads nothing, and a closed port reads nothing even with six bytes pending;
        // neither path purges.
        rig.link.CommRxCharSignal(nullptr, 0);
        rig.port.open = false;
        rig.link.CommRxCharSignal(nullptr, 6);
        QCOMPARE(rig.port.pending(), 6);
        QCOMPARE(rig.port.purges, 0);
    }

    void burstLongerThanBuffers()
    {
        // 20000 noise bytes then a frame: the 10000-byte read takes half, the
        // buffer never exceeds 201 bytes, and the frame at the end still arrives.
        Rig rig;
        QByteArray noise(20000, '\0');
        // Values run from 0 to 250 because the modulus is 251, so no noise byte is FF and no frame
        // head can form inside the noise.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char(i * 37 % 251);
        rig.port.feed(noise + hex("ffff03020203"));
        int calls = 0;
        while (rig.port.pending() > 0 && calls < 5) {
            rig.link.CommRxCharSignal(nullptr, rig.port.pending());
            QVERIFY(rig.link.Rx_Str.size() <= 201);
            ++calls;
        }
        // 20006 bytes at 10000 per read take three calls (10000, 10000, then 6), and the bound of
        // five stops a loop that makes no progress.
        QCOMPARE(calls, 3);
        QCOMPARE(rig.listener.dispatched.size(), 1);
        QVERIFY(rig.listener.dispatched[0].startsWith(hex("ffff03020203")));
        QVERIFY(!rig.listener.trace.join('\n').contains(QStringLiteral("overflow")));
    }

    void sendFromInsideDispatch()
    {
        // The engine answers a reply by sending the next request at once.
        struct Replier : RecordingListener {
            FrameLink* link = nullptr;
            void DispatchReply(ShortBytes& rx) override
            {
                RecordingListener::DispatchReply(rx);
                // Sending from inside dispatch discards the second status frame still pending in
                // the port, so only one reply is dispatched.
                link->SendFrame(ShortBytes { 0x06 });
            }
        };
        FakePort port;
        Replier listener;
        FrameLink link(port, listener);
        listener.link = &link;
        port.feed(hex("ffff03020203") + hex("ffff03020203"));
        link.CommRxCharSignal(nullptr, port.pending());
        QCOMPARE(listener.dispatched.size(), 1);
        // The sum 0x0207 is FF+FF+03+06.
        QCOMPARE(port.writes, QList<QByteArray> { hex("ffff03060207") });
        QVERIFY(link.Rx_Str.isEmpty());
        QCOMPARE(port.receiveWanted, 5); // the next reply's head
    }

    // The port is told how many more bytes can make a difference, so it need
    // not hand them over one by one.
    void receiveWantedFollowsTheFrame_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("wanted");
        // While the length is unknown, the count is taken toward five bytes: one FF leaves four
        // and FF FF leaves three.
        QTest::newRow("one byte of a head") << hex("ff") << 4;
        QTest::newRow("head without its length") << hex("ffff") << 3;
        // Length 06 means a 9-byte frame; five bytes are in, so four are wanted.
        QTest::newRow("length known") << hex("ffff060010") << 4;
        QTest::newRow("one byte short") << hex("ffff0600100080") + hex("02") << 1;
        // These five bytes form no head, so only the next byte can change anything.
        QTest::newRow("noise") << hex("0011223344") << 1;
        // A frame is its length byte plus three bytes long, and five bytes are already in.
        QTest::newRow("longest reply begun") << hex("ffff860000") << MaxReceivedLength + 3 - 5;
        // 0x87 is no head, so one byte is asked for, as with noise.
        QTest::newRow("length too large") << hex("ffff870000") << 1;
    }
    void receiveWantedFollowsTheFrame()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, wanted);
        Rig rig;
        rig.receive(received);
        QVERIFY(rig.listener.dispatched.isEmpty());
        QCOMPARE(rig.port.receiveWanted, wanted);
    }

    // Bytes of an old reply still waiting in the port are not joined to the
    // answer of a new request: its length byte would swallow the new reply.
    void staleInputIsDiscardedBeforeARequest()
    {
        Rig rig;
        rig.port.feed(hex("ffff40"));
        // Without this discard, length 0x40 would make the link wait for a 67-byte frame and
        // absorb the new reply.
        rig.link.SendFrame(ShortBytes { 0x02 });
        QCOMPARE(rig.port.pending(), 0);
        rig.receive(hex("ffff03020203"));
        QCOMPARE(rig.listener.dispatched, QList<QByteArray> { hex("ffff03020203") });
    }
};

QTEST_GUILESS_MAIN(TestFrameLink)
#include "tst_framelink.moc"
