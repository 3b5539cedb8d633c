// The Telnet / COM-PORT codec over byte streams as a server sends them:
// every frame of the controller starts with FF FF, so the doubling of IAC
// and the handling of commands split across reads decide whether a single
// frame arrives intact.
#include "link/rfc2217.h"

#include <QRandomGenerator>
#include <QtTest>

namespace
{
// Turns the hex text of a row into the bytes handed to, or expected from, the client.
QByteArray hex(const QString& text)
{
    return QByteArray::fromHex(text.toLatin1());
}
} // namespace

class TestRfc2217 : public QObject
{
    Q_OBJECT

private slots:
    // Each read in "reads" is handed over separately, after the opening
    // offer and the line settings for 4800 8N1.
    void receive_data()
    {
        // The reads are fed to one client in order. data and reply are its concatenated outputs,
        // ready and refused are read at the end, and modem -1 means no modem-state notification
        // was taken.
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("modem");

        // The server's answers to the opening offer: IAC WILL and IAC DO for binary (option 00),
        // then IAC DO for COM-PORT (0x2C). Rows that send these end ready; rows without them stay
        // not ready.
        const QString acks = QStringLiteral("fffb00fffd00fffd2c");
        // No negotiation came, so the link is not ready, yet data still flows: each FF FF becomes
        // one FF, so ffffffff0302ffff04 gives ffff0302ff04.
        QTest::newRow("frame with doubled IACs")
            << QStringList { QStringLiteral("ffffffff0302ffff04") } << "ffff0302ff04"
            << "" << false << false << -1;
        // In binary mode CR is passed as it is: a CR at the end of one read and a NUL at the start
        // of the next are both kept.
        QTest::newRow("CR NUL and CR LF untouched")
            << QStringList { acks + "0d000d0a0d", QStringLiteral("00") } << "0d000d0a0d00"
            << "" << true << false << -1;
        // The three answers are split after IAC, after WILL/DO and mid-sequence; the data bytes
        // 41, 42 and 43 between them still come out in order, and the link ends ready.
        QTest::newRow("negotiation split across reads")
            << QStringList { "41ff", "fb", "00fffd", "0042ff", "fd", "2c43" } << "414243"
            << "" << true << false << -1;
        // IAC SB 2C 6B 10 IAC SE sits between data bytes: it is removed from the data, and its
        // value 0x10 becomes modemState().
        QTest::newRow("notification in the middle of data")
            << QStringList { acks + "0102fffa2c6b10fff00304" } << "01020304"
            << "" << true << false << 0x10;
        // The value byte arrives as FF FF across two reads and is undoubled to 0xFF before IAC SE
        // closes the subnegotiation.
        QTest::newRow("notification split, IAC doubled in its value")
            << QStringList { "01fffa2c", "6bff", "ff", "fff002" } << "0102"
            << "" << false << false << 0xff;
        // The trailing FF is held until the next read shows a second FF, so a single FF data byte
        // results.
        QTest::newRow("lone IAC at the end of a read, data") << QStringList { "0102ff", "ff03" } << "0102ff03"
                                                             << "" << false << false << -1;
        // Each read ends on IAC and the next one completes the command, so only 41 is data.
        QTest::newRow("lone IAC at the end of a read, command")
            << QStringList { "41ff", "fb00ff", "fd00ff", "fd2c" } << "41"
            << "" << true << false << -1;
        // Options other than binary and COM-PORT are answered with DONT (FE 01) or WONT (FC 18).
        // WILL 03 gets one DO 03, and the repeat gets no answer, so replies do not loop.
        QTest::newRow("unknown options refused, go-ahead accepted once")
            << QStringList { "fffb01fffd18", "fffb03fffb03" } << ""
            << "fffe01fffc18fffd03" << false << false << -1;
        QTest::newRow("two-byte commands carry no data") << QStringList { "41fff1fff942" } << "4142"
                                                         << "" << false << false << -1;
        // DONT COM-PORT (FE 2C) here, or WONT binary (FC 00) in the next row, leaves a refusal
        // text.
        QTest::newRow("server refuses COM-PORT") << QStringList { "fffb00fffd00fffe2c" } << ""
                                                 << "" << false << true << -1;
        QTest::newRow("server refuses binary") << QStringList { "fffc00fffd2c" } << ""
                                               << "" << false << true << -1;
        // The set-baudrate answer (0x65) carries 0x2580, which is 9600, while 0x12C0 (4800) was
        // asked: the link counts as ready yet refused.
        QTest::newRow("server sets another rate") << QStringList { acks + "fffa2c6500002580fff0" } << ""
                                                  << "" << true << true << -1;
        // An IAC WILL inside an open subnegotiation ends it and is handled as a command: FE 01 is
        // answered, 41 is data, and the unclosed notification sets no modem state.
        QTest::newRow("unterminated subnegotiation, then a command")
            << QStringList { "fffa2c6b", "fffb0141" } << "41"
            << "fffe01" << false << false << -1;
        // 400 hex digits give 200 bytes of 0x11 inside the subnegotiation; the client drops it,
        // sets no modem state and still returns 41 after IAC SE.
        QTest::newRow("overlong subnegotiation dropped")
            << QStringList { "fffa2c6b" + QString(400, QLatin1Char('1')) + "fff041" } << "41"
            << "" << false << false << -1;
    }
    void receive()
    {
        QFETCH(QStringList, reads);
        QFETCH(QString, data);
        QFETCH(QString, reply);
        QFETCH(bool, ready);
        QFETCH(bool, refused);
        QFETCH(int, modem);
        // Every row starts the same way, with the opening offer and then the default line
        // settings; the bytes these return are not checked here.
        Rfc2217Client c;
        c.start();
        c.setLine(ComPortLine {});
        QByteArray gotData, gotReply;
        for (const QString& r : reads) {
            const Rfc2217Client::Received got = c.receive(hex(r));
            gotData += got.data;
            gotReply += got.reply;
        }
        QCOMPARE(gotData.toHex(), hex(data).toHex());
        QCOMPARE(gotReply.toHex(), hex(reply).toHex());
        QCOMPARE(c.ready(), ready);
        QCOMPARE(!c.refusal().isEmpty(), refused);
        QCOMPARE(c.modemState(), modem);
    }

    void lineSettingsAnswered()
    {
        Rfc2217Client c;
        // The client offers WILL binary, DO binary and WILL COM-PORT.
        QCOMPARE(c.start().toHex(), QByteArray("fffb00fffd00fffb2c"));
        // The default ComPortLine sends baud 0x12C0 (4800), data size 8, parity 1 and stop size 1,
        // each in its own IAC SB 2C … IAC SE.
        QCOMPARE(c.setLine(ComPortLine {}).toHex(),
            QByteArray("fffa2c01000012c0fff0fffa2c0208fff0fffa2c0301fff0fffa2c0401fff0"));
        // Answers 0x65 to 0x67 echo the first three settings; the line is confirmed only once the
        // stop-size answer 0x68 arrives too.
        c.receive(hex("fffa2c65000012c0fff0fffa2c6608fff0fffa2c6701fff0"));
        QVERIFY(!c.lineConfirmed());
        c.receive(hex("fffa2c6801fff0"));
        QVERIFY(c.lineConfirmed());
        QVERIFY(c.refusal().isEmpty());
        // 0xFF inside a value is doubled too.
        QCOMPARE(
            Rfc2217Client::subnegotiation(1, hex("0000ff00")).toHex(), QByteArray("fffa2c010000ffff00fff0"));
        // A line-state notification (0x6A) stores 0x1A; takeLineErrors returns it once and then
        // reads 0.
        c.receive(hex("fffa2c6a1afff0"));
        QCOMPARE(c.takeLineErrors(), 0x1a);
        QCOMPARE(c.takeLineErrors(), 0);
    }

    void escape_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("wire");
        QTest::newRow("empty") << ""
                               << "";
        // Every FF is doubled, while CR is left alone, so 0d00 and 0d0a pass unchanged.
        QTest::newRow("frame head") << "ffff0302"
                                    << "ffffffff0302";
        QTest::newRow("CR NUL, CR LF") << "0d000d0a"
                                       << "0d000d0a";
        QTest::newRow("IAC last") << "01ff"
                                  << "01ffff";
    }
    void escape()
    {
        QFETCH(QString, plain);
        QFETCH(QString, wire);
        QCOMPARE(Rfc2217Client::escape(hex(plain)).toHex(), hex(wire).toHex());
    }

    // Any bytes, cut into reads anywhere, come back as they were sent.
    void roundTripAnySplit()
    {
        // A fixed seed keeps the rounds repeatable; about one byte in four is forced to 0xFF, so
        // doubled IACs often straddle a cut.
        QRandomGenerator rng(2217);
        for (int round = 0; round < 200; ++round) {
            QByteArray plain(int(rng.bounded(1, 300)), Qt::Uninitialized);
            for (char& b : plain)
                b = char(rng.bounded(4) == 0 ? 0xff : rng.bounded(256));
            const QByteArray wire = Rfc2217Client::escape(plain);
            // The client gets no start() call: escaped data alone must produce no reply and pass
            // through unchanged.
            Rfc2217Client c;
            QByteArray back;
            for (qsizetype at = 0; at < wire.size();) {
                // Each cut is 1 to 7 bytes long, clipped at the end of the wire.
                const qsizetype n = std::min<qsizetype>(rng.bounded(1, 8), wire.size() - at);
                const Rfc2217Client::Received got = c.receive(wire.mid(at, n));
                QVERIFY(got.reply.isEmpty());
                back += got.data;
                at += n;
            }
            QCOMPARE(back.toHex(), plain.toHex());
        }
    }
};

QTEST_GUILESS_MAIN(TestRfc2217)

#include "tst_rfc2217.moc"
