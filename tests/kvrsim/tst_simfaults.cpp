// Line faults switched on through kvrsim's control channel, seen from the
// PC end of the pseudo-terminal.
#include "link/frame.h"
#include "simlink.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QtTest>
#include <poll.h>

namespace
{
// One-byte payload that the simulator sends straight back, so any reply can be compared byte for
// byte with the framed form below.
const ShortBytes EndOfWrite { 0x04 };
// Framed once, so tests compare the raw bytes read from the PC end with the exact frame a clean
// line would carry.
const QByteArray EndOfWriteFrame = BuildFrame(EndOfWrite).toByteArray();
} // namespace

class TestSimFaults : public QObject
{
    Q_OBJECT

    SimProcess* sim_ = nullptr;
    SimLink* link_ = nullptr;

    // Drains anything still arriving from an earlier exchange before sending, so the returned
    // bytes belong to this request only. It then reads until the line has been quiet for quietMs,
    // and returns the raw bytes without parsing them, so faulty replies can be inspected.
    QByteArray ask(const ShortBytes& payload, int quietMs = 80)
    {
        link_->readUntilQuiet(1, 10);
        link_->sendPayload(payload);
        return link_->readUntilQuiet(quietMs);
    }

private slots:
    // Each test gets a fresh simulator process and a logged-in link, so a fault switched on in one
    // test cannot leak into the next.
    void init()
    {
        sim_ = new SimProcess;
        // An empty port path means the process did not come up; the start error becomes the
        // failure message.
        QVERIFY2(!sim_->portPath().isEmpty(), qPrintable(sim_->startError()));
        link_ = new SimLink(sim_->portPath());
        QVERIFY(link_->login());
    }
    void cleanup()
    {
        // The link is closed before the process that owns its pseudo-terminal goes away.
        delete link_;
        delete sim_;
    }

    void drop()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault drop 1")), QStringLiteral("OK"));
        // With a drop chance of 1, no reply comes at all.
        QCOMPARE(ask(EndOfWrite), QByteArray());
        QCOMPARE(sim_->command(QStringLiteral("fault drop 0.5")), QStringLiteral("OK"));
        int answered = 0;
        for (int i = 0; i < 12; ++i)
            answered += ask(EndOfWrite, 50) == EndOfWriteFrame ? 1 : 0;
        // With a chance of 0.5, all 12 tries land the same way with a chance of 2 x 0.5^12, about
        // 1 in 2048. So both an answer and a loss are expected, and the count is printed on
        // failure.
        QVERIFY2(answered > 0 && answered < 12, qPrintable(QString::number(answered)));
        QCOMPARE(sim_->command(QStringLiteral("fault none")), QStringLiteral("OK"));
        QCOMPARE(ask(EndOfWrite), EndOfWriteFrame);
    }

    void corrupt()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault corrupt 1")), QStringLiteral("OK"));
        for (int i = 0; i < 5; ++i) {
            const QByteArray got = ask(ShortBytes { 0x02 });
            // Corruption keeps the length: the 83-byte status payload plus 5 framing bytes still
            // arrive, and the header is intact, so only the sum fails.
            QCOMPARE(got.size(), 83 + 5);
            QCOMPARE(got.left(3), QByteArray::fromHex("ffff55"));
            QVERIFY(!CheckFrameSum(ShortBytes::fromByteArray(got)));
        }
    }

    void noise()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault noise 1")), QStringLiteral("OK"));
        for (int i = 0; i < 5; ++i) {
            const QByteArray got = ask(EndOfWrite);
            // Noise is added in front of the reply; the frame itself must still arrive whole at
            // the end.
            QVERIFY(got.size() > EndOfWriteFrame.size());
            QVERIFY(got.endsWith(EndOfWriteFrame));
        }
    }

    void split()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault split on")), QStringLiteral("OK"));
        // Count the separate arrivals of each reply; a busy machine may merge
        // pieces now and then, so one clearly split reply out of five is enough.
        int splitSeen = 0;
        for (int i = 0; i < 5; ++i) {
            link_->readUntilQuiet(1, 10);
            QVERIFY(link_->sendPayload(ShortBytes { 0x02 }));
            // The short quiet time ends this read at the gap between pieces, so a split reply
            // shows up as two non-empty reads.
            const QByteArray first = link_->readUntilQuiet(5, 200);
            const QByteArray rest = link_->readUntilQuiet(100);
            const QByteArray whole = first + rest;
            // Once joined, the pieces must be one complete, valid status frame: 83 + 5 bytes.
            QCOMPARE(whole.size(), 88);
            QVERIFY(CheckFrameSum(ShortBytes::fromByteArray(whole)));
            if (!first.isEmpty() && !rest.isEmpty())
                ++splitSeen;
        }
        QVERIFY(splitSeen > 0);
    }

    void shortStatus()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault short on")), QStringLiteral("OK"));
        for (int i = 0; i < 5; ++i) {
            // request parses the frame, so a cut reply still has to be a well-formed frame that
            // starts with the status code.
            const auto s = link_->request(ShortBytes { 0x02 });
            QVERIFY(s);
            QCOMPARE(s->at(0), uint8_t(0x02));
            QVERIFY(s->size() < 83);
        }
        // Only status replies are cut.
        QCOMPARE(link_->request(ShortBytes { 0x07 }).value().size(), 129);
        QCOMPARE(sim_->command(QStringLiteral("fault short off")), QStringLiteral("OK"));
        QCOMPARE(link_->request(ShortBytes { 0x02 }).value().size(), 83);
    }

    // Late replies: a request repeated meanwhile gets its own late reply, so
    // the PC sees duplicates.
    void slow()
    {
        // Each reply is held back by 300 ms. The second send, made 100 ms later, stands in for a
        // PC that gave up waiting.
        QCOMPARE(sim_->command(QStringLiteral("fault slow 300")), QStringLiteral("OK"));
        QElapsedTimer t;
        t.start();
        QVERIFY(link_->sendPayload(EndOfWrite));
        QTest::qWait(100);
        QVERIFY(link_->sendPayload(EndOfWrite)); // the PC's repeat
        QCOMPARE(link_->receive(1000), std::optional<ShortBytes>(EndOfWrite));
        // A 20 ms margin under the 300 ms delay allows for timer granularity.
        QVERIFY(t.elapsed() >= 280);
        QCOMPARE(link_->receive(1000), std::optional<ShortBytes>(EndOfWrite));
        // A non-numeric delay is rejected with ERR, and the earlier setting is then cleared by
        // "fault none".
        QVERIFY(sim_->command(QStringLiteral("fault slow x")).startsWith(QLatin1String("ERR")));
        QCOMPARE(sim_->command(QStringLiteral("fault none")), QStringLiteral("OK"));
        t.restart();
        QCOMPARE(link_->request(EndOfWrite), std::optional<ShortBytes>(EndOfWrite));
        QVERIFY(t.elapsed() < 250);
    }

    // The line goes away as with a pulled adapter; "fault none" brings a new one.
    void hangup()
    {
        QCOMPARE(sim_->command(QStringLiteral("fault hangup")), QStringLiteral("OK"));
        QVERIFY(link_->waitHangup(1000));
        const QString back = sim_->command(QStringLiteral("fault none"));
        // After a hang-up, "fault none" reports the new port as "OK PORT /path". mid(8) cuts off
        // the 8 characters of "OK PORT ", leaving the path that starts with '/'.
        QVERIFY2(back.startsWith(QLatin1String("OK PORT /")), qPrintable(back));
        delete link_;
        link_ = new SimLink(back.mid(8));
        QVERIFY(link_->isOpen());
        // The new line starts logged out, so the PC must log in again before requests are
        // answered.
        QVERIFY(link_->login());
        QCOMPARE(link_->request(EndOfWrite), std::optional<ShortBytes>(EndOfWrite));
        // A second "fault none" changes nothing.
        QCOMPARE(sim_->command(QStringLiteral("fault none")), QStringLiteral("OK"));
    }

    void garbageNeverStopsIt()
    {
        QByteArray garbage;
        // A fixed pattern rather than random bytes, so a failure repeats identically.
        for (int i = 0; i < 4000; ++i)
            garbage.append(char((i * 37 + i / 7) & 0xFF));
        garbage += QByteArray::fromHex("ffffff87ffff02ffff03"); // false starts
        QVERIFY(link_->sendRaw(garbage));
        // Any replies the garbage provoked are read and thrown away, so the request below sees
        // only its own answer.
        link_->readUntilQuiet(100);
        QCOMPARE(link_->request(EndOfWrite), std::optional<ShortBytes>(EndOfWrite));
    }
};

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
