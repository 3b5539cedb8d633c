// kvrsim's live behaviour over its pseudo-terminal: device reports for
// command 09, radio events driving outputs, levels, siren commands, trace
// frames, the link time-out, the log and the pacing.
#include "link/frame.h"
#include "simlink.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace
{
ShortBytes hex(const char* text)
{
    return ShortBytes::fromByteArray(QByteArray::fromHex(text));
}

struct Session {
    explicit Session(const QStringList& args = {})
        : sim(args)
        , link(sim.portPath())
    {
    }
    SimProcess sim;
    SimLink link;
    bool ok(const QString& line) { return sim.command(line) == QLatin1String("OK"); }
    ShortBytes status() { return link.request(ShortBytes { 0x02 }).value_or(ShortBytes()); }
};
} // namespace

class TestSimLive : public QObject
{
    Q_OBJECT

private slots:
    void queuedReportAnswersNextNine()
    {
        Session s;
        QVERIFY(s.link.login());
        QVERIFY(s.ok(QStringLiteral("report 3 1 123456 2")));
        QCOMPARE(s.link.request(hex("0900")), std::optional<ShortBytes>(hex("09030101e24002")));
        // Nothing more queued: 09 stays unanswered...
        QVERIFY(s.link.sendPayload(hex("0900")));
        QCOMPARE(s.link.readUntilQuiet(100), QByteArray());
        // ...until a device reports; then the waiting 09 is answered at once.
        QVERIFY(s.ok(QStringLiteral("report 2 1 3 8")));
        QCOMPARE(s.link.receive(1000), std::optional<ShortBytes>(hex("0902010208")));
        QVERIFY(s.ok(QStringLiteral("report 5 0 32 0x05")));
        QCOMPARE(s.link.request(hex("0900")), std::optional<ShortBytes>(hex("090500 1f05")));
    }

    void linkTimesOut()
    {
        Session s({ QStringLiteral("--link-timeout"), QStringLiteral("0.3") });
        QVERIFY(s.link.login());
        QCOMPARE(s.status().size(), 83);
        QThread::msleep(450);
        QCOMPARE(s.link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
    }

    void keysAndDetectorsDriveOutputs()
    {
        Session s;
        QVERIFY(s.link.login());
        // Remote 2 present; key 1 switches OUT3 on, pool adds OUT5 on; key 2 switches OUT3 off.
        QVERIFY(s.sim.poke(0x10E3 + 4, QByteArray::fromHex("00001234")));
        QVERIFY(s.sim.poke(0x11E3 + 6, QByteArray::fromHex("4142")));
        QVERIFY(s.sim.poke(0x12A3, QByteArray::fromHex("0181")));
        // Remote 3 uses remote 2's keys.
        QVERIFY(s.sim.poke(0x10E3 + 8, QByteArray::fromHex("00005678")));
        QVERIFY(s.sim.poke(0x11C3 + 2, QByteArray::fromHex("02")));
        // Detector 4, a PIR (model 2), switches OUT8 on when violated.
        QVERIFY(s.sim.poke(0x1163 + 12, QByteArray::fromHex("00009999")));
        QVERIFY(s.sim.poke(0x136B + 3, QByteArray::fromHex("02")));
        QVERIFY(s.sim.poke(0x138B + 3, QByteArray::fromHex("e1")));

        QCOMPARE(uint8_t(~s.status().at(20)), uint8_t(0x00));
        QVERIFY(s.ok(QStringLiteral("press 2 1")));
        ShortBytes st = s.status();
        QCOMPARE(uint8_t(~st.at(20)), uint8_t(0x14)); // OUT3 and OUT5
        QCOMPARE(st.mid(70, 3), (ShortBytes { 0x00, 0x01, 0x00 })); // remote, slot 2, key 1
        QCOMPARE(s.status().mid(70, 3), (ShortBytes { 0xFF, 0xFF, 0xFF }));
        QVERIFY(s.ok(QStringLiteral("press 3 2")));
        QCOMPARE(uint8_t(~s.status().at(20)), uint8_t(0x10));
        // Tamper only: no output, but the tamper flag and its memory.
        QVERIFY(s.ok(QStringLiteral("trigger 4 1")));
        st = s.status();
        QCOMPARE(uint8_t(~st.at(20)), uint8_t(0x10));
        QCOMPARE(st.at(54 + 4 + 3), uint8_t(0x08)); // TamperMask of detectors, bit 3
        QCOMPARE(st.at(81), uint8_t(0x08)); // tamper memory
        QVERIFY(s.ok(QStringLiteral("trigger 4 2")));
        st = s.status();
        QCOMPARE(uint8_t(~st.at(20)), uint8_t(0x90));
        QCOMPARE(st.mid(70, 3), (ShortBytes { 0x01, 0x03, 0x02 }));
        QCOMPARE(st.at(54 + 4 + 3), uint8_t(0x00));
        QCOMPARE(st.at(81), uint8_t(0x08));
        QCOMPARE(s.link.request(hex("10")), std::optional<ShortBytes>(hex("10")));
        QCOMPARE(s.status().at(81), uint8_t(0x00));
    }

    void inputsTroublesAndSirens()
    {
        Session s({ QStringLiteral("--demo") });
        QVERIFY(s.link.login());
        ShortBytes st = s.status();
        QCOMPARE(st.at(76), uint8_t(0x05)); // the demo's siren, idle
        QCOMPARE(st.at(77), uint8_t(0x00));
        // IN1 on: the siren following it signals.
        QVERIFY(s.ok(QStringLiteral("input 1 on")));
        st = s.status();
        QCOMPARE(st.at(21), uint8_t(0x01));
        QCOMPARE(st.at(76), uint8_t(0x25));
        // "Wyłącz" for siren 1: the alarm stops and says so once.
        QCOMPARE(s.link.request(hex("0da10000")), std::optional<ShortBytes>(hex("0da10000")));
        QCOMPARE(s.status().at(76), uint8_t(0x15));
        QCOMPARE(s.status().at(76), uint8_t(0x05));
        // Arming signal.
        QCOMPARE(s.link.request(hex("0df1000c")), std::optional<ShortBytes>(hex("0df1000c")));
        QCOMPARE(s.status().at(76), uint8_t(0x07));
        QVERIFY(s.ok(QStringLiteral("trouble ftr 3 1 on")));
        QVERIFY(s.ok(QStringLiteral("trouble ftb 0 32 on")));
        st = s.status();
        QCOMPARE(st.at(76), uint8_t(0x87));
        QCOMPARE(st.mid(22, 4), (ShortBytes { 0x80, 0x00, 0x00, 0x00 })); // FtbMask remotes, slot 32
        QCOMPARE(st.mid(38 + 12, 4), (ShortBytes { 0x00, 0x00, 0x00, 0x01 }));
        QCOMPARE(st.at(19) & 0x06, 0x06); // FTR and FTB outputs on (wired NO)
    }

    void levels()
    {
        Session s({ QStringLiteral("--demo") });
        QVERIFY(s.link.login());
        const ShortBytes six = s.link.request(hex("06")).value_or(ShortBytes());
        QCOMPARE(six.size(), 97);
        QCOMPARE(s.link.request(hex("07")).value_or(ShortBytes()).size(), 129);
        // The demo's first detector has been heard; detector 16 is empty.
        QVERIFY(six.at(4) <= 2);
        QCOMPARE(six.at(64), uint8_t(0xFF));
        QVERIFY(s.ok(QStringLiteral("level 1 16 -61")));
        const ShortBytes after = s.link.request(hex("06")).value_or(ShortBytes());
        QCOMPARE(after.mid(61, 4), (ShortBytes { 61, 0, 0, 0 }));
        QCOMPARE(s.link.request(hex("0e")), std::optional<ShortBytes>(hex("0e")));
        const ShortBytes cleared = s.link.request(hex("06")).value_or(ShortBytes());
        for (int d = 0; d < 24; ++d)
            QCOMPARE(cleared.at(1 + 4 * d + 3), uint8_t(0xFF));
        QCOMPARE(s.link.request(hex("08")).value_or(ShortBytes()).size(), 2);
        const ShortBytes chart = s.link.request(hex("0b")).value_or(ShortBytes());
        QVERIFY(chart.size() >= 5 && chart.size() % 2 == 1);
    }

    void sirenDeletionAndFactoryReset()
    {
        Session s({ QStringLiteral("--demo"), QStringLiteral("--password"), QStringLiteral("1234") });
        QVERIFY(s.link.login({ 1, 2, 3, 4 }));
        QVERIFY(s.sim.dump(0x11B3, 4) != QByteArray(4, '\0'));
        QCOMPARE(s.link.request(hex("2000")), std::optional<ShortBytes>(hex("200014")));
        QCOMPARE(s.sim.dump(0x11B3, 4), QByteArray(4, '\0'));
        QCOMPARE(s.status().at(76), uint8_t(0x00));

        QCOMPARE(s.link.request(hex("03")), std::optional<ShortBytes>(hex("03")));
        QCOMPARE(s.link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
        QVERIFY(!s.link.login({ 1, 2, 3, 4 }));
        QVERIFY(s.link.login());
        QCOMPARE(s.sim.dump(0x10E3, 4), QByteArray(4, '\0'));
    }

    void traceFrames()
    {
        Session s;
        QVERIFY(s.ok(QStringLiteral("trace90 00 05 A3 00 21")));
        QCOMPARE(s.link.receive(1000), std::optional<ShortBytes>(hex("900005a30021")));
        QVERIFY(s.ok(QStringLiteral("traceA0 1 3 2")));
        QCOMPARE(s.link.receive(1000), std::optional<ShortBytes>(hex("a0010202")));
    }

    void logLines()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        {
            Session s({ QStringLiteral("--log"), log, QStringLiteral("--baud"), QStringLiteral("4800") });
            QCOMPARE(s.link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
            QVERIFY(s.sim.quit());
        }
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines
            = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression rx(QStringLiteral("^\\d+\\.\\d{6} (RX|TX) ([0-9A-F]{2}( |$))+$"));
        QVERIFY2(rx.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith(QLatin1String(" RX FF FF 03 02 02 03")));
        QVERIFY(lines[1].endsWith(QLatin1String(" TX FF FF 04 80 11 02 93")));
        // Each line is stamped at the frame's last byte: the reply's 7 bytes
        // cannot all have gone out sooner than 7 x 2083 us after the request.
        const double rxAt = lines[0].section(QLatin1Char(' '), 0, 0).toDouble();
        const double txAt = lines[1].section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY2(txAt - rxAt >= 7 * 0.002083, qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void pacingAndTurnaround()
    {
        // 134 bytes at 4800 bit/s take at least 279 ms on the wire.
        Session paced({ QStringLiteral("--baud"), QStringLiteral("4800") });
        QVERIFY(paced.link.login());
        QElapsedTimer t;
        t.start();
        QCOMPARE(paced.link.request(hex("07")).value_or(ShortBytes()).size(), 129);
        QVERIFY2(t.elapsed() >= 270, qPrintable(QString::number(t.elapsed())));

        // A long turnaround, so that a loaded machine cannot blur the two cases.
        Session slow({ QStringLiteral("--turnaround"), QStringLiteral("1000") });
        t.restart();
        QCOMPARE(slow.link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
        QVERIFY(t.elapsed() >= 990);
        // Control commands are answered while a reply waits.
        slow.link.sendPayload(hex("02"));
        t.restart();
        QCOMPARE(slow.sim.command(QStringLiteral("dump 10d0 1")), QStringLiteral("OK 07"));
        QVERIFY(t.elapsed() < 900);
    }
};

QTEST_GUILESS_MAIN(TestSimLive)
#include "tst_simlive.moc"
