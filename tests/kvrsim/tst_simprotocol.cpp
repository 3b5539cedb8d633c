// kvrsim over its pseudo-terminal: login, memory transfer, error replies,
// the status record.
#include "link/frame.h"
#include "ptypair.h"
#include "simlink.h"
#include "simprocess.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs the kvrsim simulator as a child process, talks to it over its pseudo-terminal through
// SimLink, and checks the replies against memory read back over the simulator's control channel
// (dump, poke, command). Each test starts its own SimProcess and opens a SimLink on the port path
// that process reports. Most tests log in first, because before login the tested requests only get
// the reply 80 11. Memory checks compare whole 8192-byte dumps, so a reply that looks right but
// touched other bytes still fails.
Q_DECLARE_METATYPE(ShortBytes)

namespace
{
// QByteArray::fromHex skips characters that are not hex digits, so rows such as "0110000301 02"
// give the same bytes as the text without the space.
ShortBytes hex(const char* text)
{
    return ShortBytes::fromByteArray(QByteArray::fromHex(text));
}

QByteArray patternImage()
{
    // Byte i is (i*7 + i/256) & 0xFF, so each 256-byte page is the previous one shifted by one,
    // and none of the 32 pages repeats. A read from a wrong address therefore shows as a mismatch.
    // Example: i = 0x10D0 = 4304 gives (30128 + 16) & 0xFF = 0xC0.
    QByteArray image(8192, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 256) & 0xFF);
    return image;
}

// Reads 0x1000..0x13FF in blocks of 128 as KVRsoft does.
QByteArray readConfigArea(SimLink& link)
{
    QByteArray out;
    // Eight requests of 0x80 bytes cover the 0x400 bytes. Each request is 00, the address high
    // byte, the address low byte and the count.
    for (int a = 0x1000; a < 0x1400; a += 0x80) {
        const auto r = link.request(ShortBytes { 0x00, uint8_t(a >> 8), uint8_t(a), 0x80 });
        // A reply must echo the four request bytes and carry exactly 128 data bytes. A missing
        // reply or any mismatch returns an empty array, which then fails the caller's comparison.
        if (!r || r->size() != 4 + 0x80
            || r->mid(0, 4) != ShortBytes { 0x00, uint8_t(a >> 8), uint8_t(a), 0x80 })
            return {};
        out += r->mid(4).toByteArray();
    }
    return out;
}
} // namespace

class TestSimProtocol : public QObject
{
    Q_OBJECT

private slots:
    void errorSeventeenUntilLogin()
    {
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        SimLink link(sim.portPath());
        QVERIFY(link.isOpen());
        // Each of these four requests, including the unknown command 77, is answered with 80 11
        // before login.
        for (const ShortBytes& req : { hex("02"), hex("00100080"), hex("06"), hex("77") })
            QCOMPARE(link.request(req), std::optional<ShortBytes>(hex("8011")));
        // The four bytes after 05 are the default password that controlErrors dumps from 0x10D0
        // (07 02 0E 04). The reply 05 13 accepts the login, and after it the status request is
        // answered with a record that starts with 02.
        QCOMPARE(link.request(hex("0507020e040001")), std::optional<ShortBytes>(hex("051301e240")));
        const auto status = link.request(hex("02"));
        QVERIFY(status);
        QCOMPARE(status->at(0), uint8_t(0x02));
    }

    void refusedPassword()
    {
        SimProcess sim({ QStringLiteral("--password"), QStringLiteral("1A2B"), QStringLiteral("--serial"),
            QStringLiteral("7") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        SimLink link(sim.portPath());
        // 05 12 refuses the default password. The trailing 00 00 07 carries the --serial value 7,
        // both here and in the acceptance below.
        QCOMPARE(link.request(hex("0507020e040001")), std::optional<ShortBytes>(hex("0512000007")));
        QCOMPARE(link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
        // The password lives in the memory, one digit a byte.
        QCOMPARE(sim.dump(0x10D0, 4), QByteArray::fromHex("010a020b"));
        // The digit bytes 01 0A 02 0B, read back from 0x10D0, are accepted with 05 13.
        QCOMPARE(link.request(hex("05010a020b0000")), std::optional<ShortBytes>(hex("0513000007")));
        // A refused login ends an established link.
        QCOMPARE(link.request(hex("0501010101 0000")), std::optional<ShortBytes>(hex("0512000007")));
        // After the refused second login, status is answered with 80 11 again.
        QCOMPARE(link.request(hex("02")), std::optional<ShortBytes>(hex("8011")));
    }

    void readMatchesMemoryFile_data()
    {
        QTest::addColumn<bool>("dataFile");
        QTest::newRow("raw image") << false;
        QTest::newRow("data file") << true;
    }
    void readMatchesMemoryFile()
    {
        QFETCH(bool, dataFile);
        QTemporaryDir dir;
        const QByteArray module = patternImage();
        QByteArray content;
        // The data-file form is a 1288-byte identity block, 8192 bytes of 0x22, the module image
        // and one 520-byte name record, 18192 bytes in all. The final dump matches only if the
        // simulator loaded the module image and not the 0x22 block.
        if (dataFile) {
            // Identity, ConfigImage (different on purpose), ModuleCopy, one name record.
            QByteArray identity(1288, '\0');
            identity[4] = '\x11';
            QByteArray name(520, '\0');
            name[0] = 1; // a detector
            name[4] = 5; // serial 5
            name[8] = 'x';
            content = identity + QByteArray(8192, '\x22') + module + name;
        } else {
            content = module;
        }
        const QString path = dir.filePath(QStringLiteral("start.kvr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        SimProcess sim({ QStringLiteral("--memory"), path });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        SimLink link(sim.portPath());
        // Without --password the image's own password holds.
        const QByteArray pw = module.mid(0x10D0, 4);
        QVERIFY(link.login({ uint8_t(pw[0]), uint8_t(pw[1]), uint8_t(pw[2]), uint8_t(pw[3]) }));
        // The read over the link and the dump over the control channel must both equal the image
        // that was loaded.
        QCOMPARE(readConfigArea(link), module.mid(0x1000, 0x400));
        QCOMPARE(sim.dump(0, 8192), module);
    }

    void badMemoryFileStopsWithAReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.kvr"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 9000 bytes is neither the 8192 of a raw image nor the 18192 of the data file above. The
        // simulator must refuse it before it reports a port, and give a reason that names the data
        // file.
        f.write(QByteArray(9000, '\0'));
        f.close();
        SimProcess sim({ QStringLiteral("--memory"), path });
        QVERIFY(sim.portPath().isEmpty());
        QVERIFY(sim.startError().contains(QLatin1String("data file")));
    }

    void writeChangesExactlyTheBytesSent()
    {
        SimProcess sim;
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        const QByteArray before = sim.dump(0, 8192);
        QCOMPARE(before.size(), 8192);
        // The write reply echoes only the four header bytes, not the data.
        QCOMPARE(link.request(hex("01120003aabbcc")), std::optional<ShortBytes>(hex("01120003")));
        const QByteArray after = sim.dump(0, 8192);
        // Comparing whole dumps shows that the three-byte write at 0x1200 changed no other byte.
        QByteArray expected = before;
        expected.replace(0x1200, 3, QByteArray::fromHex("aabbcc"));
        QCOMPARE(after, expected);
        // The very last byte of the memory can be written and read.
        QCOMPARE(link.request(hex("011fff0142")), std::optional<ShortBytes>(hex("011fff01")));
        QCOMPARE(link.request(hex("001fff01")), std::optional<ShortBytes>(hex("001fff0142")));
        // poke shows in a read.
        QVERIFY(sim.poke(0x1300, QByteArray::fromHex("0102")));
        QCOMPARE(link.request(hex("00130002")), std::optional<ShortBytes>(hex("001300020102")));
    }

    void errorReplies_data()
    {
        QTest::addColumn<ShortBytes>("request");
        // As the rows show, code 4 means a count or address out of range, 2 a payload of the wrong
        // length for its command, and 3 an unknown command.
        QTest::addColumn<int>("error");
        QTest::newRow("read count 0") << hex("00100000") << 4;
        QTest::newRow("read count 129") << hex("00100081") << 4;
        // Reading 0x11 bytes from 0x1FF0 would end at 0x2000, one byte past the last address.
        QTest::newRow("read past 1FFF") << hex("001ff011") << 4;
        QTest::newRow("read at 2000") << hex("00200001") << 4;
        QTest::newRow("write count 0") << hex("01100000") << 4;
        QTest::newRow("write past 1FFF") << hex("011fff020102") << 4;
        QTest::newRow("read without count") << hex("001000") << 2;
        QTest::newRow("read with extra byte") << hex("0010000100") << 2;
        // Count 3 with only two data bytes is a length error (2), not a range error.
        QTest::newRow("write short data") << hex("0110000301 02") << 2;
        QTest::newRow("write long data") << hex("01100001 0102") << 2;
        QTest::newRow("write header only") << hex("0110") << 2;
        QTest::newRow("status with parameter") << hex("0200") << 2;
        QTest::newRow("login too short") << hex("0507020e") << 2;
        QTest::newRow("siren command short") << hex("0da1") << 2;
        QTest::newRow("unknown 11") << hex("11") << 3;
        QTest::newRow("unknown 7F") << hex("7f0102") << 3;
        QTest::newRow("unknown 80") << hex("80") << 3;
        QTest::newRow("delete siren 4") << hex("2004") << 4;
    }
    void errorReplies()
    {
        QFETCH(ShortBytes, request);
        QFETCH(int, error);
        SimProcess sim;
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        const QByteArray before = sim.dump(0, 8192);
        // Each error reply is the two bytes 80 and the code.
        QCOMPARE(link.request(request), std::optional<ShortBytes>(ShortBytes { 0x80, uint8_t(error) }));
        // The link stays up afterwards: a one-byte read returns 5 bytes, the four echoed header
        // bytes plus one data byte.
        QCOMPARE(sim.dump(0, 8192), before); // a refused write changes nothing
        // The link stays up.
        QCOMPARE(link.request(hex("00100001")).value_or(ShortBytes()).size(), 5);
    }

    void wrongSumIsIgnored()
    {
        SimProcess sim;
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        // A status request with a spoiled sum, noise, then a good one.
        QVERIFY(link.sendRaw(QByteArray::fromHex("ffff03020204 00 13 ff 77")));
        QVERIFY(link.sendPayload(hex("04")));
        const QByteArray got = link.readUntilQuiet(150);
        QCOMPARE(got, BuildFrame(hex("04")).toByteArray());
    }

    void statusLayout()
    {
        SimProcess sim({ QStringLiteral("--serial"), QStringLiteral("9876543"), QStringLiteral("--firmware"),
            QStringLiteral("1.01 2017-03-09") });
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        // Supply and tamper are set through the control channel before the status request, so that
        // their fields can be checked.
        QCOMPARE(sim.command(QStringLiteral("supply 200")), QStringLiteral("OK"));
        QCOMPARE(sim.command(QStringLiteral("tamper on")), QStringLiteral("OK"));
        const auto s = link.request(hex("02"));
        QVERIFY(s);
        // The status record is 83 bytes, with the command byte 02 first.
        QCOMPARE(s->size(), 83);
        QCOMPARE(s->at(0), uint8_t(0x02));
        QCOMPARE(s->mid(1, 3), (ShortBytes { 0x96, 0xB4, 0x3F })); // 9876543
        // The firmware text keeps only its digits. "1.01 2017-03-09" becomes the 11 characters
        // 101, 2017, 03, 09.
        QCOMPARE(s->mid(4, 11).toByteArray(),
            QByteArray("101"
                       "2017"
                       "03"
                       "09"));
        // Bytes 73 and 74 hold the supply value, high byte first: 200 is 0x00C8.
        QCOMPARE(s->at(73) << 8 | s->at(74), 200);
        // Byte 75 is 1 while tamper is on.
        QCOMPARE(s->at(75), uint8_t(1));
        // Nothing heard yet: no radio event.
        QCOMPARE(s->mid(70, 3), (ShortBytes { 0xFF, 0xFF, 0xFF }));
        // Controller tamper drops the tamper output (TMP bit, wired NO).
        QCOMPARE(s->at(19) & 1, 0);
        QCOMPARE(sim.command(QStringLiteral("tamper off")), QStringLiteral("OK"));
        // Turning tamper off sets bit 0 of byte 19 again.
        QCOMPARE(link.request(hex("02")).value().at(19) & 1, 1);
    }

    void unsupportedFirmwareTextIsCarried()
    {
        SimProcess sim({ QStringLiteral("--firmware"), QStringLiteral("1.03 2015-12-31") });
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        // The text is carried digit for digit whatever the version: "1.03 2015-12-31" becomes
        // 1032015 and 1231.
        QCOMPARE(link.request(hex("02")).value().mid(4, 11).toByteArray(),
            QByteArray("1032015"
                       "1231"));
    }

    void controlErrors_data()
    {
        // Each line is wrong in one way. The faults are an unknown verb, a range past 0x1FFF, text
        // that is not hex or not a byte, a slot, key, input or option outside what the command
        // takes, or too few bytes.
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << QStringLiteral("frobnicate");
        QTest::newRow("dump past end") << QStringLiteral("dump 1fff 2");
        QTest::newRow("dump bad hex") << QStringLiteral("dump 10zz 2");
        QTest::newRow("poke past end") << QStringLiteral("poke 1fff 01 02");
        QTest::newRow("poke bad byte") << QStringLiteral("poke 1000 123");
        QTest::newRow("press empty slot") << QStringLiteral("press 1 1");
        QTest::newRow("press slot 33") << QStringLiteral("press 33 1");
        QTest::newRow("press bad key") << QStringLiteral("press 1 7");
        QTest::newRow("trigger slot 0") << QStringLiteral("trigger 0 8");
        QTest::newRow("input 3") << QStringLiteral("input 3 on");
        QTest::newRow("fault drop 2") << QStringLiteral("fault drop 2");
        QTest::newRow("fault split maybe") << QStringLiteral("fault split maybe");
        QTest::newRow("report kind 4") << QStringLiteral("report 3 4 1 0");
        QTest::newRow("report siren slot 5") << QStringLiteral("report 2 3 5 0");
        QTest::newRow("trace90 short") << QStringLiteral("trace90 00 01");
    }
    void controlErrors()
    {
        QFETCH(QString, line);
        SimProcess sim;
        // Every bad line gets a reply starting with "ERR ". The next dump still answers with the
        // default password bytes.
        QVERIFY(sim.command(line).startsWith(QLatin1String("ERR ")));
        // Still answering.
        QCOMPARE(sim.command(QStringLiteral("dump 10d0 4")), QStringLiteral("OK 07 02 0E 04"));
    }

    void endOfInputKeepsServing()
    {
        SimProcess sim;
        // Closing the simulator's standard input must not stop it. The link still logs in
        // afterwards, and the process keeps running.
        sim.process().closeWriteChannel();
        SimLink link(sim.portPath());
        QVERIFY(link.login());
        QVERIFY(sim.isRunning());
        sim.process().terminate(); // SIGTERM stops it cleanly
        QVERIFY(sim.process().waitForFinished(3000));
        // A clean stop is a normal exit with code 0.
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 0);
    }

    void servesADevice()
    {
        PtyPair line;
        QVERIFY(line.isOpen());
        // With --device, the simulator serves the given terminal instead of making its own. It
        // sets that terminal to 4800 baud, 8 data bits, no parity and one stop bit.
        SimProcess sim({ QStringLiteral("--device"), line.slavePath() });
        QCOMPARE(sim.portPath(), line.slavePath());
        const termios t = line.slaveSettings();
        QCOMPARE(cfgetospeed(&t), speed_t(B4800));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        QVERIFY(line.write(BuildFrame(hex("02")).toByteArray()));
        // No login has been made, so the status request is answered with 80 11. Framed, one
        // payload byte takes 6 bytes and two take 7.
        QCOMPARE(line.read(7), BuildFrame(hex("8011")).toByteArray());
    }

    void portSurvivesReopen()
    {
        SimProcess sim;
        {
            // The first link logs in and is closed at the end of this block.
            SimLink first(sim.portPath());
            QVERIFY(first.login());
        }
        SimLink second(sim.portPath());
        // The port is still served after the first opener closed it: the second opener gets
        // request 04 echoed back.
        QCOMPARE(second.request(hex("04")), std::optional<ShortBytes>(hex("04")));
    }
};

QTEST_GUILESS_MAIN(TestSimProtocol)
#include "tst_simprotocol.moc"
