#include "link/netportname.h"
#include "link/portnames.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPortNames : public QObject
{
    Q_OBJECT

private slots:
    void comList_data()
    {
        // Each row gives the names the system reports, then the list expected back; COM1 to COM4
        // head it even when nothing is registered.
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("listed");
        const QStringList base { "COM1", "COM2", "COM3", "COM4" };
        QTest::newRow("nothing registered") << QStringList() << base;
        // The list is sorted by number, not as text: COM10 comes after COM4, where text order
        // would put it before COM2.
        QTest::newRow("numeric order") << QStringList { "COM10", "COM3" } << base + QStringList { "COM10" };
        QTest::newRow("above 99 left out")
            << QStringList { "COM120", "COM99" } << base + QStringList { "COM99" };
        // Only upper-case COM followed by digits, with no leading zero and no trailing space,
        // passes; COM0 does pass and sorts before COM1.
        QTest::newRow("other forms left out") << QStringList { "LPT1", "COM", "com5", "COM05", "COM7 ",
            "COM0" } << QStringList { "COM0" } + base;
        // COM2 is already in the base and COM12 is given twice; each appears once.
        QTest::newRow("no duplicates")
            << QStringList { "COM2", "COM12", "COM12" } << base + QStringList { "COM12" };
    }
    void comList()
    {
        QFETCH(QStringList, registered);
        QFETCH(QStringList, listed);
        // The whole list is compared, so order counts as much as content.
        QCOMPARE(ComPortList(registered), listed);
    }

#ifndef _WIN32
    // Network names: the host (name, IPv4, bracketed IPv6) and the port, or
    // what is wrong (empty "host" = refused, "problem" = part of the words).
    void networkNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("telnet");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("problem");
        QTest::newRow("raw, IPv4") << "socket://127.0.0.1:4001" << false << "127.0.0.1" << 4001 << "";
        QTest::newRow("rfc2217, name, any case")
            << "RFC2217://serial-box.site.lan:2217" << true << "serial-box.site.lan" << 2217 << "";
        QTest::newRow("IPv6 in brackets") << "rfc2217://[::1]:65535" << true << "::1" << 65535 << "";
        QTest::newRow("IPv6 without brackets") << "socket://::1:4001" << false << "" << 0 << "nawiasy";
        QTest::newRow("no port") << "socket://localhost" << false << "" << 0 << "numeru portu";
        QTest::newRow("empty port") << "socket://localhost:" << false << "" << 0 << "numeru portu";
        // Port 0, 65536 and +80 all fail with the same range message, which names 65535.
        QTest::newRow("port 0") << "socket://localhost:0" << false << "" << 0 << "65535";
        QTest::newRow("port too big") << "socket://localhost:65536" << false << "" << 0 << "65535";
        QTest::newRow("port with a sign") << "socket://localhost:+80" << false << "" << 0 << "65535";
        QTest::newRow("no host") << "rfc2217://:4001" << true << "" << 0 << "hosta";
        QTest::newRow("nothing after the prefix") << "rfc2217://" << true << "" << 0 << "hosta";
        QTest::newRow("space in host") << "socket://my host:1" << false << "" << 0 << "znak";
        QTest::newRow("user part") << "socket://user@host:1" << false << "" << 0 << "znak";
        // The text after the colon must be the whole port, so 1/x fails the range check rather
        // than being cut at the slash.
        QTest::newRow("path after port") << "socket://host:1/x" << false << "" << 0 << "65535";
        QTest::newRow("unclosed IPv6") << "socket://[::1:4001" << false << "" << 0 << "]";
        QTest::newRow("not an IPv6") << "socket://[host]:1" << false << "" << 0 << "IPv6";
        QTest::newRow("local device") << "/dev/ttyUSB0" << false << "" << 0 << "socket://";
    }
    void networkNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, telnet);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, problem);
        QString why;
        const std::optional<NetPortName> parsed = ParseNetPortName(name, &why);
        // Every row except the /dev path counts as a network name, valid or not, so this check
        // holds for refused names too.
        QCOMPARE(IsNetworkPortName(name), !name.startsWith(QLatin1Char('/')));
        // An empty expected host marks a refused name, and only the reason text is checked, by a
        // fragment.
        if (host.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(why.contains(problem), qPrintable(why));
            return;
        }
        QVERIFY2(parsed, qPrintable(why));
        QCOMPARE(parsed->telnet, telnet);
        QCOMPARE(parsed->host, host);
        QCOMPARE(int(parsed->port), port);
    }

    void linuxDevices()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dev = root.filePath("dev");
        const QString sys = root.filePath("sys");
        QDir().mkpath(dev + "/serial/by-id");
        auto touch = [](const QString& path, const QByteArray& content = {}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // tty0 and ttyprintk are created only to be left out; ttyUSB1 is created before ttyUSB0
        // yet must be listed after it.
        for (const char* n :
            { "ttyS0", "ttyS1", "ttyS9", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttyprintk" })
            touch(dev + "/" + n);
        touch(dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0");
        for (const char* n : { "ttyS0", "ttyS1", "ttyS9" })
            QDir().mkpath(sys + "/class/tty/" + n);
        // ttyS0 and ttyS1 get type files while ttyS9 gets none, so each kind of serial node is
        // present.
        touch(sys + "/class/tty/ttyS0/type", "4\n");
        touch(sys + "/class/tty/ttyS1/type", "0\n"); // a node without a UART
        // ttyS9 has no type file: its presence counts.
        const QStringList expected { "COM1", "COM2", "COM3", "COM4", "COM10", dev + "/ttyUSB0",
            dev + "/ttyUSB1", dev + "/ttyACM0", dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0" };
        // ttyS9 turns into COM10, its number plus one. Serial COM names come first in number
        // order, then USB, ACM and the by-id links, each as a full path under dev.
        QCOMPARE(PortNamesIn(dev, sys), expected);
    }
#endif
};

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_portnames.moc"
