#include "link/portnames.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPortNames : public QObject
{
    Q_OBJECT

private slots:
    void comList_data()
    {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("listed");
        const QStringList base { "COM1", "COM2", "COM3", "COM4" };
        QTest::newRow("nothing registered") << QStringList() << base;
        QTest::newRow("numeric order") << QStringList { "COM10", "COM3" } << base + QStringList { "COM10" };
        QTest::newRow("above 99 left out")
            << QStringList { "COM120", "COM99" } << base + QStringList { "COM99" };
        QTest::newRow("other forms left out") << QStringList { "LPT1", "COM", "com5", "COM05", "COM7 ",
            "COM0" } << QStringList { "COM0" } + base;
        QTest::newRow("no duplicates")
            << QStringList { "COM2", "COM12", "COM12" } << base + QStringList { "COM12" };
    }
    void comList()
    {
        QFETCH(QStringList, registered);
        QFETCH(QStringList, listed);
        QCOMPARE(ComPortList(registered), listed);
    }

#ifndef _WIN32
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
        for (const char* n :
            { "ttyS0", "ttyS1", "ttyS9", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttyprintk" })
            touch(dev + "/" + n);
        touch(dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0");
        for (const char* n : { "ttyS0", "ttyS1", "ttyS9" })
            QDir().mkpath(sys + "/class/tty/" + n);
        touch(sys + "/class/tty/ttyS0/type", "4\n");
        touch(sys + "/class/tty/ttyS1/type", "0\n"); // a node without a UART
        // ttyS9 has no type file: its presence counts.
        const QStringList expected { "COM1", "COM2", "COM3", "COM4", "COM10", dev + "/ttyUSB0",
            dev + "/ttyUSB1", dev + "/ttyACM0", dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0" };
        QCOMPARE(PortNamesIn(dev, sys), expected);
    }
#endif
};

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_portnames.moc"
