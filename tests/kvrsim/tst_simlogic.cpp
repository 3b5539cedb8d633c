// kvrsim's parts without a line: request assembly, pacing, options, faults
// and the controller driven with a clock in the test's hand.
#include "demoactivity.h"
#include "demoinstallation.h"
#include "faultinjector.h"
#include "linepacer.h"
#include "link/frame.h"
#include "requestassembler.h"
#include "simcontroller.h"
#include "simoptions.h"

#include <QtTest>

// Registers ShortBytes with Qt's meta-type system so it can be carried in QVariant values, such as
// test data columns.
Q_DECLARE_METATYPE(ShortBytes)

namespace
{
ShortBytes hex(const char* text)
{
    return ShortBytes::fromByteArray(QByteArray::fromHex(text));
}
// The complete wire frame for a payload, as the PC would send it.
QByteArray frameOf(const char* payload)
{
    return BuildFrame(hex(payload)).toByteArray();
}

// A controller at time 0 with the PC logged in.
struct Fixture {
    // FillFactoryDefaults runs before the controller is built, so the controller starts from a
    // factory image. The closing request 05 carries the bytes 07 02 0E 04, the default password
    // the options test expects, so every test starts logged in at time 0.
    explicit Fixture(const QByteArray& firmware = "1.02 2016-05-20", int linkTimeoutMs = 100000000)
    {
        FillFactoryDefaults(image);
        config.firmware = firmware;
        // 100000000 ms is about 28 hours, so the link never lapses during a test unless a test
        // passes a shorter value.
        config.linkTimeoutMs = linkTimeoutMs;
        sim = std::make_unique<SimController>(config, image, 0);
        ask(hex("0507020e040001"), 0);
    }
    // Hands the request to the controller at the given millisecond and returns only the first
    // frame taken; a nullopt means no reply at all.
    std::optional<ShortBytes> ask(const ShortBytes& request, qint64 now)
    {
        sim->handleRequest(request, now);
        auto out = sim->takeOutgoing();
        if (out.empty())
            return std::nullopt;
        return out.front().payload;
    }
    // Outputs that are on (the reply carries them active-low).
    uint8_t outputs(qint64 now) { return uint8_t(~ask(ShortBytes { 0x02 }, now).value().at(20)); }
    // Tests write configuration straight into the controller's memory, skipping the write requests
    // a PC would send.
    MemoryImage& mem() { return sim->memory(); }

    // Zero-initialised, so only what FillFactoryDefaults sets is non-zero.
    MemoryImage image {};
    SimControllerConfig config;
    std::unique_ptr<SimController> sim;
};
} // namespace

// Drives the simulator's parts with no process and no pseudo-terminal. Every call passes its own
// time, so timing is checked exactly, not by waiting.
class TestSimLogic : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the chunks fed in order and the payloads that must come out. From the log
    // test, the good frame for 02 is FF FF 03 02 02 03, so the row ending in 04 differs only in
    // its sum. The 87 and 02 rows follow FF FF with a length the assembler must reject, and the
    // last row splits the two FF start bytes across chunks.
    void assembler_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("payloads");
        const QByteArray status = frameOf("02");
        const QByteArray read = frameOf("00100080");
        QTest::newRow("one frame") << QList<QByteArray> { status } << QList<QByteArray> { "\x02" };
        QTest::newRow("byte by byte") << [&] {
            QList<QByteArray> l;
            for (char c : read)
                l << QByteArray(1, c);
            return l;
        }() << QList<QByteArray> { QByteArray::fromHex("00100080") };
        QTest::newRow("two in one chunk") << QList<QByteArray> { status + read }
                                          << QList<QByteArray> { "\x02", QByteArray::fromHex("00100080") };
        QTest::newRow("noise before") << QList<QByteArray> { QByteArray::fromHex("0013ff00ff") + status }
                                      << QList<QByteArray> { "\x02" };
        QTest::newRow("wrong sum then good") << QList<QByteArray> { QByteArray::fromHex("ffff03020204"),
            status } << QList<QByteArray> { "\x02" };
        QTest::newRow("length 135 is no start")
            << QList<QByteArray> { QByteArray::fromHex("ffff87") + status } << QList<QByteArray> { "\x02" };
        QTest::newRow("length 2 is no start")
            << QList<QByteArray> { QByteArray::fromHex("ffff02") + status } << QList<QByteArray> { "\x02" };
        QTest::newRow("start split over chunks") << QList<QByteArray> { QByteArray::fromHex("00ff"),
            status.mid(1) } << QList<QByteArray> { "\x02" };
    }
    // The time stays at 0 throughout, so staleness never discards a partial frame here.
    void assembler()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, payloads);
        RequestAssembler a;
        QList<QByteArray> got;
        for (const QByteArray& c : chunks)
            for (const ShortBytes& p : a.feed(c, 0))
                got << p.toByteArray();
        QCOMPARE(got, payloads);
    }

    void assemblerDropsStaleRest()
    {
        RequestAssembler a;
        // A broken frame claiming 134 bytes must not swallow the next request.
        QVERIFY(a.feed(QByteArray::fromHex("ffff86010203"), 1000).empty());
        // Exactly one millisecond past StaleMs, the half-frame claiming 134 bytes is dropped. The
        // whole new frame then parses, and is not taken as the rest of the old one.
        const auto got = a.feed(frameOf("02"), 1000 + RequestAssembler::StaleMs + 1);
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got[0], hex("02"));
    }

    // Seed 7 makes the run repeatable. About a quarter of the bytes are 0xFF, so false frame
    // starts are frequent. The round number is used as the time, so it advances 1 ms per chunk.
    void assemblerSurvivesGarbage()
    {
        RequestAssembler a;
        std::mt19937 rng(7);
        for (int round = 0; round < 2000; ++round) {
            QByteArray chunk;
            const int n = int(rng() % 300);
            for (int i = 0; i < n; ++i)
                chunk.append(char(rng() % 4 == 0 ? 0xFF : rng()));
            for (const ShortBytes& p : a.feed(chunk, round))
                QVERIFY(p.size() >= 1 && p.size() <= 132);
            QVERIFY(a.pendingBytes() <= 137);
        }
        const auto got = a.feed(frameOf("04"), 5000);
        QVERIFY(!got.empty());
        QCOMPARE(got.back(), hex("04"));
    }

    void controllerSurvivesAnyRequest()
    {
        Fixture f;
        std::mt19937 rng(11);
        for (int i = 0; i < 20000; ++i) {
            ShortBytes req;
            const int n = 1 + int(rng() % 132); // the longest request the line delivers
            req.append(uint8_t(rng() % 0x24)); // mostly known codes
            for (int j = 1; j < n; ++j)
                req.append(uint8_t(rng()));
            // 03 ends the session (in the live tests, status then gets 8011) and 05 is the login,
            // so both are skipped to keep every request reaching a logged-in controller.
            if (req[0] == 0x03 || req[0] == 0x05)
                continue; // keep the link up
            f.sim->handleRequest(req, i);
            for (const SimFrame& out : f.sim->takeOutgoing())
                QVERIFY(out.payload.size() >= 1 && out.payload.size() <= 132);
        }
    }

    // The reply starts at 1000 us, and byte k is due at 1000 + floor(k x 2083.33). Byte 1 is due
    // at 3083 and byte 2 at 5166.
    void pacer()
    {
        // 4800 bit/s: a byte every 2083.33 us, counted from the frame's start.
        LinePacer p(4800);
        const QByteArray reply(137, 'x');
        p.enqueue(reply, 1000, 0, reply);
        QCOMPARE(p.take(999).bytes.size(), 0);
        QCOMPARE(p.nextWakeUs(), 1000 + 2083);
        QCOMPARE(p.take(1000 + 2083).bytes.size(), 1);
        QCOMPARE(p.nextWakeUs(), 1000 + 4166);
        // A late wake-up catches up; the schedule does not slide with it.
        QCOMPARE(p.take(1000 + 5 * 2083 + 1500).bytes.size(), 4);
        QCOMPARE(p.nextWakeUs(), 1000 + 12500);
        // 137 bytes take 285416 us, not 137 x 2083 = 285371.
        LinePacer::Output o = p.take(1000 + 285415);
        // At one microsecond before the end, all but the last byte are out: 137 - 5 - 1 = 131 in
        // this call.
        QCOMPARE(o.bytes.size(), 137 - 5 - 1);
        QVERIFY(o.framesEnded.empty());
        o = p.take(1000 + 285416);
        QCOMPARE(o.bytes.size(), 1);
        QCOMPARE(o.framesEnded.size(), size_t(1));
        QCOMPARE(o.framesEnded[0].frame, reply);
        // end counts the bytes of this output up to and including the frame's last byte, here the
        // single byte just sent.
        QCOMPARE(o.framesEnded[0].end, 1);
        QVERIFY(p.idle());
        // A piece with a gap waits for the line to be quiet that long.
        p.enqueue("ab", 0, 15000);
        // The quiet gap is counted from the moment the previous reply's last byte went out. The
        // first byte of "ab" then follows one byte time later.
        QCOMPARE(p.nextWakeUs(), 1000 + 285416 + 15000 + 2083);

        // Unpaced: a frame split in pieces ends with its last piece.
        LinePacer fast(0);
        // With no rate, a piece goes out whole at its time. The frame given with the last piece
        // ties "abc" and "de" together, so the frame's end is reported only with "de", 15000 us
        // after "abc".
        fast.enqueue("abc", 50, 0);
        fast.enqueue("de", 0, 15000, "abcde");
        o = fast.take(50);
        QCOMPARE(o.bytes, QByteArray("abc"));
        QVERIFY(o.framesEnded.empty());
        QCOMPARE(fast.take(15049).bytes, QByteArray());
        o = fast.take(15050);
        QCOMPARE(o.bytes, QByteArray("de"));
        QCOMPARE(o.framesEnded.size(), size_t(1));
        QCOMPARE(o.framesEnded[0].end, 2);
    }

    // --chunk: groups of N bytes, each when its last byte has gone; the last
    // group of a piece may be smaller.
    void pacerChunks()
    {
        // Bytes leave in groups of 8, each released when its last byte would have gone. The groups
        // end at 8, 16 and 20 bytes: 16666, 33333 and 41666 us.
        LinePacer p(4800, 8);
        const QByteArray reply(20, 'x');
        p.enqueue(reply, 0, 0, reply);
        QCOMPARE(p.nextWakeUs(), 16666); // 8 bytes at 2083.33 us
        QCOMPARE(p.take(16665).bytes.size(), 0);
        QCOMPARE(p.take(16666).bytes.size(), 8);
        QCOMPARE(p.nextWakeUs(), 33333);
        QCOMPARE(p.take(33332).bytes.size(), 0);
        QCOMPARE(p.take(33333).bytes.size(), 8);
        // The last 4 go when the last of them has gone, with the frame's end.
        QCOMPARE(p.nextWakeUs(), 41666);
        const LinePacer::Output o = p.take(41666);
        QCOMPARE(o.bytes.size(), 4);
        QCOMPARE(o.framesEnded.size(), size_t(1));
        QVERIFY(p.idle());
        // A piece shorter than a group goes at once when it has gone.
        LinePacer q(4800, 8);
        q.enqueue("abc", 0, 0);
        // The 3 bytes of "abc" take 3 x 2083.33 = 6250 us.
        QCOMPARE(q.nextWakeUs(), 6250);
        QCOMPARE(q.take(6250).bytes, QByteArray("abc"));
    }

    void options()
    {
        // Defaults with no arguments: serial 123456, password 7 2 14 4, 30 s link timeout, and
        // baud 0.
        const auto d = ParseSimOptions({ QStringLiteral("kvrsim") });
        QVERIFY(d.options);
        QCOMPARE(d.options->serial, 123456u);
        QCOMPARE(d.options->password, (std::array<uint8_t, 4> { 7, 2, 14, 4 }));
        QCOMPARE(d.options->linkTimeoutMs, 30000);
        QCOMPARE(d.options->baud, 0);
        const auto o = ParseSimOptions({ QStringLiteral("kvrsim"), QStringLiteral("--password"),
            QStringLiteral("a0F9"), QStringLiteral("--firmware=1.00 2016-02-01"),
            QStringLiteral("--link-timeout"), QStringLiteral("0.25"), QStringLiteral("--demo") });
        QVERIFY(o.options);
        // Each password character is one hex digit, case-insensitive, so "a0F9" gives 10, 0, 15,
        // 9. The link timeout is given in seconds: 0.25 gives 250 ms.
        QCOMPARE(o.options->password, (std::array<uint8_t, 4> { 10, 0, 15, 9 }));
        QCOMPARE(o.options->firmware, QByteArray("1.00 2016-02-01"));
        QCOMPARE(o.options->linkTimeoutMs, 250);
        QVERIFY(o.options->demo);
        // Each bad case must fail and say why. They cover a short password, a non-hex digit, a
        // serial one past 24 bits, a negative serial, non-numeric baud or chunk, a zero timeout or
        // chunk, an unknown flag, a missing value, a value on a plain flag, and a stray word.
        for (const QStringList& bad :
            { QStringList { "--password", "72E" }, { "--password", "72G4" }, { "--serial", "16777216" },
                { "--serial", "-1" }, { "--baud", "x" }, { "--link-timeout", "0" }, { "--frob" },
                { "--serial" }, { "--demo=1" }, { "stray" }, { "--chunk", "0" }, { "--chunk", "x" } }) {
            const auto r = ParseSimOptions(QStringList { QStringLiteral("kvrsim") } + bad);
            QVERIFY2(!r.options && !r.error.isEmpty(), qPrintable(bad.join(' ')));
        }
        QVERIFY(SimHelpText().contains(QLatin1String("fault split on|off")));
        QVERIFY(SimHelpText().contains(QLatin1String("--chunk N")));
        QCOMPARE(d.options->chunk, 1);
        const auto c
            = ParseSimOptions({ QStringLiteral("kvrsim"), QStringLiteral("--chunk"), QStringLiteral("8") });
        QVERIFY(c.options);
        QCOMPARE(c.options->chunk, 8);
    }

    void faults()
    {
        // Seed 3 makes the random choices repeatable.
        FaultInjector f(3);
        const ShortBytes frame = BuildFrame(hex("0102030405"));
        f.settings().corrupt = 1;
        for (int i = 0; i < 50; ++i) {
            const auto pieces = f.shapeFrame(frame);
            QCOMPARE(pieces.size(), size_t(1));
            QCOMPARE(pieces[0].bytes.size(), frame.size());
            QVERIFY(!CheckFrameSum(ShortBytes::fromByteArray(pieces[0].bytes)));
            // A corrupted frame is still reported as the frame that ends with this piece, carrying
            // the corrupted bytes.
            QCOMPARE(pieces[0].frame, pieces[0].bytes);
        }
        // Settings are reset between scenarios so faults from the earlier one do not mix in.
        f.settings() = FaultSettings();
        f.settings().split = true;
        f.settings().noise = 1;
        for (int i = 0; i < 50; ++i) {
            const auto pieces = f.shapeFrame(frame);
            QVERIFY(pieces.size() >= 3);
            // The noise piece holds no 0xFF, so it cannot fake a frame start. The real frame
            // follows it, split into at least two pieces.
            QVERIFY(!pieces[0].bytes.contains('\xFF'));
            QByteArray joined;
            for (size_t p = 1; p < pieces.size(); ++p)
                joined += pieces[p].bytes;
            QCOMPARE(joined, frame.toByteArray());
            QCOMPARE(pieces.back().frame, frame.toByteArray());
            // Only the last piece carries the whole frame; earlier pieces carry none, and the
            // second frame piece waits SplitGapMs first.
            QVERIFY(pieces[1].frame.isEmpty());
            QCOMPARE(pieces[2].gapMs, FaultInjector::SplitGapMs);
        }
        f.settings().shortStatus = true;
        const ShortBytes status(ShortBytes::fromByteArray(QByteArray(83, '\x02')));
        // Status cutting works on the payload before framing. It shortens an 83-byte status but
        // leaves other payloads, such as 06 00, as they are.
        QVERIFY(f.shapePayload(status).size() < 83);
        QCOMPARE(f.shapePayload(hex("0600")), hex("0600"));
        f.settings() = FaultSettings();
        f.settings().drop = 1;
        QVERIFY(f.shapeFrame(frame).empty());
    }

    void linkLapsesAfterQuiet()
    {
        Fixture f("1.02 2016-05-20", 1000);
        // With a 1000 ms timeout, a request exactly 1000 ms after the last one is still answered.
        // At 2901 the quiet is 1001 ms, the link has lapsed, and the reply is 8011.
        QCOMPARE(f.ask(hex("04"), 900), std::optional<ShortBytes>(hex("04")));
        QCOMPARE(f.ask(hex("04"), 1900), std::optional<ShortBytes>(hex("04")));
        QCOMPARE(f.ask(hex("04"), 2901), std::optional<ShortBytes>(hex("8011")));
    }

    void timedActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("onMs"); // how long the output stays on; 0 = latched
        QTest::newRow("pulse") << 4 << 1000;
        QTest::newRow("2 s") << 5 << 2000;
        QTest::newRow("10 s") << 6 << 10000;
        QTest::newRow("1 min") << 8 << 60000;
        QTest::newRow("T1 = 1 min 5 s") << 9 << 65000;
        QTest::newRow("T8 = 0 s pulses") << 16 << 1000;
        QTest::newRow("on") << 1 << 0;
    }
    void timedActions()
    {
        QFETCH(int, action);
        QFETCH(int, onMs);
        Fixture f;
        // Remote slot 0 gets a serial, and its first key is assigned to output index 6, which is
        // bit 0x40 of the outputs.
        WriteSerial(77, f.mem(), Mem::RemoteSerials);
        f.mem()[Mem::KeyTable] = MakeAssignment(6, action);
        // T1 is written as 1 and 5, which the "T1 = 1 min 5 s" row expects to give 65000 ms.
        f.mem()[Mem::OutputTimers] = 1;
        f.mem()[Mem::OutputTimers + 1] = 5;
        f.sim->live().remoteKey(f.mem(), 0, 0, 10000);
        QCOMPARE(f.outputs(10000), uint8_t(0x40));
        if (onMs == 0) {
            QCOMPARE(f.outputs(500000), uint8_t(0x40));
            return;
        }
        // The output must still be on one millisecond before its time runs out, and off exactly at
        // it.
        QCOMPARE(f.outputs(10000 + onMs - 1), uint8_t(0x40));
        QCOMPARE(f.outputs(10000 + onMs), uint8_t(0x00));
    }

    void stateSumOutputs_data()
    {
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<bool>("summing");
        QTest::newRow("1.01 sums") << QByteArray("1.01 2016-05-20") << true;
        QTest::newRow("1.00 does not") << QByteArray("1.00 2016-05-20") << false;
    }
    void stateSumOutputs()
    {
        QFETCH(QByteArray, firmware);
        QFETCH(bool, summing);
        // The firmware text decides whether output modes apply: 1.01 sums states and 1.00 does
        // not.
        Fixture f(firmware);
        // Two contact detectors (model 1) on OUT2, which sums states.
        for (int d = 0; d < 2; ++d) {
            WriteSerial(100 + d, f.mem(), Mem::DetectorSerials + 4 * d);
            f.mem()[size_t(Mem::DetectorModels + d)] = 1;
            f.mem()[size_t(Mem::DetectorActions + d)] = MakeAssignment(1, ActionPulse);
        }
        // Mode 1 for OUT2, output index 1, which both detectors drive.
        f.mem()[Mem::OutputModes + 1] = 1;
        f.sim->live().detectorEvent(f.mem(), 0, 0x08, 0); // violated
        f.sim->live().detectorEvent(f.mem(), 1, 0x08, 0);
        QCOMPARE(f.outputs(0), uint8_t(0x02));
        f.sim->live().detectorEvent(f.mem(), 0, 0x00, 5000); // restored
        // With summing, OUT2 stays on while either detector is still violated. Without it, the
        // first restore switches it off.
        QCOMPARE(f.outputs(5000), uint8_t(summing ? 0x02 : 0x00));
        f.sim->live().detectorEvent(f.mem(), 1, 0x00, 6000);
        QCOMPARE(f.outputs(6000), uint8_t(0x00));
    }

    void detectorEvents_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<bool>("violation");
        QTest::newRow("1: bit 3") << 1 << 0x08 << false << true;
        QTest::newRow("1: bit 1 moves it to bit 2") << 1 << 0x0A << false << false;
        QTest::newRow("1: bits 1, 2, 0") << 1 << 0x07 << true << true;
        QTest::newRow("2: T+V") << 2 << 0x03 << true << true;
        QTest::newRow("3: failure wins") << 3 << 0x07 << false << false;
        QTest::newRow("4: tamper only") << 4 << 0x0F << true << false;
        QTest::newRow("5: 9") << 5 << 0x09 << true << true;
        QTest::newRow("6: 12 is nothing") << 6 << 12 << false << false;
        QTest::newRow("6: 5") << 6 << 5 << true << true;
        QTest::newRow("7: V") << 7 << 2 << false << true;
        QTest::newRow("0: nothing") << 0 << 0xFF << false << false;
    }
    void detectorEvents()
    {
        QFETCH(int, model);
        QFETCH(int, event);
        QFETCH(bool, tamper);
        QFETCH(bool, violation);
        // The same event byte means different things per model. For example, 0x07 gives tamper and
        // violation for model 1 but nothing for model 3, and model 0 yields nothing even for 0xFF.
        const DetectorEventFlags f = DecodeDetectorEvent(model, uint8_t(event));
        QCOMPARE(f.tamper, tamper);
        QCOMPARE(f.violation, violation);
    }

    void aDriftingLevelGoesWeakAndComesBack()
    {
        Fixture f;
        WriteSerial(100, f.mem(), Mem::DetectorSerials);
        f.sim->live().advance(f.mem(), 0);
        f.sim->live().setLevel(KindDetector, 0, 60, 0);
        f.sim->live().setDrift(KindDetector, 0, 10);
        // The newest sample after each supervision signal (one in 12..15 s).
        QList<int> newest;
        for (qint64 t = 20000; t < 30 * 20000; t += 20000) {
            // Per detector, reply 06 has three level samples and then the index of the newest,
            // which is 0xFF when none has been heard. The newest sample is read through that
            // index.
            const ShortBytes six = f.ask(hex("06"), t).value();
            if (six.at(4) <= 2)
                newest << six.at(1 + six.at(4));
        }
        // Without drift the level wanders within 35..95; with it, it reaches
        // the weak end and turns back towards the strong one.
        const auto weakest = std::max_element(newest.begin(), newest.end());
        // Higher numbers are weaker. The drift must push the newest level to within 2 of
        // DriftWeakest, and a later sample must come back to 60 or stronger.
        QVERIFY2(*weakest >= LiveState::DriftWeakest - 2, qPrintable(QString::number(*weakest)));
        QVERIFY(std::any_of(weakest, newest.end(), [](int v) { return v <= 60; }));
    }

    void newSirenWaitsForConfiguration()
    {
        Fixture f;
        const auto sirenState = [&](qint64 now) { return f.ask(ShortBytes { 0x02 }, now).value().at(77); };
        QCOMPARE(sirenState(0), uint8_t(0x00));
        // The PC writes a siren into slot 2 and then configures it with 0C.
        QVERIFY(f.ask(hex("0111b70400001111"), 100));
        QCOMPARE(sirenState(200), uint8_t(0x01));
        QCOMPARE(f.ask(hex("0c0200"), 300), std::optional<ShortBytes>(hex("0c0200")));
        QCOMPARE(sirenState(400), uint8_t(0x41));
        // Configuration takes SirenConfigureMs from the 0C request, after which the siren is idle
        // and ready.
        QCOMPARE(sirenState(300 + LiveState::SirenConfigureMs), uint8_t(0x05));
        // An alarm command with sound B lasts the siren's time (default 10 s here).
        QVERIFY(f.ask(hex("0da20030"), 5000));
        QCOMPARE(sirenState(5001), uint8_t(0x25));
        QCOMPARE(sirenState(15000), uint8_t(0x05));
    }

    void levelRing()
    {
        Fixture f;
        WriteSerial(55, f.mem(), Mem::RemoteSerials + 4 * 5);
        f.ask(ShortBytes { 0x02 }, 0);
        // Remote slot 5's bytes start at 1 + 4 x 5. Before anything is heard, the three samples
        // are 0 and the newest index is 0xFF.
        QCOMPARE(f.ask(ShortBytes { 0x07 }, 0).value().mid(1 + 4 * 5, 4), (ShortBytes { 0, 0, 0, 0xFF }));
        for (int level : { 40, 55, 70, 80 })
            f.sim->live().setLevel(KindRemote, 5, uint8_t(level), 0);
        // Newest is 80 at index 0; 55 and 70 before it.
        QCOMPARE(f.ask(ShortBytes { 0x07 }, 0).value().mid(1 + 4 * 5, 4), (ShortBytes { 80, 55, 70, 0 }));
    }

    void demoComesAlive()
    {
        MemoryImage image {};
        FillDemoInstallation(image);
        SimControllerConfig config;
        config.linkTimeoutMs = 100000000;
        SimController sim(config, image, 0);
        sim.handleRequest(hex("0507020e040001"), 0);
        DemoActivity demo(1, 0);
        int events = 0;
        // Ten minutes in 500 ms steps gives 1200 status replies. Byte 70 names the kind of the
        // last event, and 0xFF means none.
        for (qint64 t = 0; t < 600000; t += 500) {
            demo.run(sim, t);
            sim.handleRequest(ShortBytes { 0x02 }, t);
            // The status reply is the last frame taken; any frames the demo queued in the same
            // step come before it.
            const ShortBytes st = sim.takeOutgoing().back().payload;
            QCOMPARE(st.size(), 83);
            if (st.at(70) != 0xFF) {
                ++events;
                QVERIFY(st.at(70) == KindRemote || st.at(70) == KindDetector);
            }
        }
        QVERIFY2(events >= 20, qPrintable(QString::number(events)));
        // The next demo event is still scheduled past the last step, so the activity keeps going.
        QVERIFY(demo.nextAtMs() > 600000 - 500);
    }

    void statusVersionFromAnyText()
    {
        Fixture f("x");
        // Any firmware text fills the 11 version bytes of the status reply, padded with '0': "x"
        // becomes "x0000000000".
        QCOMPARE(f.ask(ShortBytes { 0x02 }, 0).value().mid(4, 11).toByteArray(), QByteArray("x0000000000"));
        QVERIFY(FirmwareHasOutputModes("1.01 2016-01-01"));
        // The version number decides, not the date: 1.00 with a late date has no output modes. A
        // version with no date part also counts as none.
        QVERIFY(!FirmwareHasOutputModes("1.00 2099-01-01"));
        QVERIFY(!FirmwareHasOutputModes("1.02"));
    }
};

QTEST_GUILESS_MAIN(TestSimLogic)
#include "tst_simlogic.moc"
