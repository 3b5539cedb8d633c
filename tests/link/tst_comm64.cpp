#include "link/comm64.h"
#include "link/framelink.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#ifndef _WIN32
#include "ptypair.h"

#include <dirent.h>
#include <time.h>
#endif

namespace
{

#ifndef _WIN32
int threadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// The count once threads of earlier openings have left the process.
int settledThreadCount()
{
    int n = threadCount();
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(10);
        const int again = threadCount();
        if (again == n)
            break;
        n = again;
    }
    return n;
}

double cpuSeconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
#endif

// What every pty test needs: a pair, and the component on its slave side,
// set up as the main window sets it up.
struct PortRig {
#ifndef _WIN32
    PtyPair pty;
#endif
    TComm64 comm;
    QList<int> counts;
    QList<QThread*> threads;
    QByteArray received;
    int txEmpty = 0;

    PortRig()
    {
#ifndef _WIN32
        comm.setDeviceName(pty.slavePath());
#endif
        comm.setBaudRate(cbr4800);
        comm.setMonitorEvents(EventSet({ evRxChar, evTxEmpty }));
        comm.OnRxCharSignal = [this](TComm64* sender, int count) {
            counts << count;
            threads << QThread::currentThread();
            QByteArray buf(count, '\0');
            const int n = sender->_Read_(reinterpret_cast<uint8_t*>(buf.data()), count);
            if (n > 0)
                received += buf.left(n);
        };
        comm.OnTxEmptySignal = [this](TComm64*) { ++txEmpty; };
    }
};

} // namespace

class TestComm64 : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("overrun") << false << 2
                                 << "A character-buffer overrun has occurred. The next character is lost.";
        QTest::newRow("combined flags") << false << 3 << "Unknown error";
        QTest::newRow("mode") << false << 32768
                              << "The requested mode is not supported, or the hFile parameter is invalid. If "
                                 "this value is specified, it is the only valid error.";
        QTest::newRow("rx and tx empty")
            << true << 0x0005 << "Receive character signalled.TX empty signalled.";
        QTest::newRow("order") << true << 0x01C8
                               << "Break signalled.CTS signalled.Error signalled.Ring signalled.";
        QTest::newRow("none") << true << 0 << "";
    }
    void texts()
    {
        QFETCH(bool, status);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(status ? TComm64::StrStatus(value) : TComm64::StrErrFlag(value), text);
    }

    void defaultsAndMasks()
    {
        TComm64 comm;
        QCOMPARE(comm.DeviceName(), QStringLiteral("COM2"));
        QCOMPARE(comm.BaudRate(), cbr2400);
        QCOMPARE(comm.Databits(), da8);
        QCOMPARE(comm.MonitorEvents(), AllEvents);
        QCOMPARE(comm.ReadBufferSize(), 1024);
        QVERIFY(!comm.Enabled());
        QCOMPARE(EventMask(AllEvents), 0x01FFu);
        QCOMPARE(EventMask(EventSet({ evRxChar, evTxEmpty })), 0x0005u);
        QCOMPARE(EventMask(EventSet({ evBreak })), 0x0040u);
        QCOMPARE(BaudRateValue(cbr4800), 4800);
        QCOMPARE(BaudRateValue(cbr921600), 921600);
    }

    void closedPort()
    {
        TComm64 comm;
        comm.Close();
        comm.Close();
        uint8_t b[4] = {};
        QCOMPARE(comm._Write_(b, 4), -1);
        QCOMPARE(comm._Read_(b, 4), -1);
        QCOMPARE(comm.InQueCount(), 0);
        QVERIFY(!comm.DTR(1));
        QVERIFY(!comm.GetCTS());
        comm.setBaudRate(cbr9600); // only stored
        QCOMPARE(comm.BaudRate(), cbr9600);
    }

#ifndef _WIN32
    void systemPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM2") << "COM2"
                              << "/dev/ttyS1";
        QTest::newRow("COM1") << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("COM12") << "COM12"
                               << "/dev/ttyS11";
        QTest::newRow("path") << "/dev/ttyUSB0"
                              << "/dev/ttyUSB0";
        QTest::newRow("by-id") << "/dev/serial/by-id/usb-FTDI-if00"
                               << "/dev/serial/by-id/usb-FTDI-if00";
    }
    void systemPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(TComm64::SystemPath(name), path);
    }

    void openFailureSaysWhy()
    {
        TComm64 comm;
        comm.setDeviceName(QStringLiteral("/nonexistent/ttyX"));
        QVERIFY(!comm.Open());
        QVERIFY(!comm.Enabled());
        QVERIFY(comm.LastError().contains(QStringLiteral("/nonexistent/ttyX")));
        comm.setDeviceName(QStringLiteral("/dev/null")); // exists, but is no terminal
        QVERIFY(!comm.Open());
        QVERIFY(!comm.LastError().isEmpty());
    }

    void openReopenClose()
    {
        PortRig rig;
        QVERIFY(rig.pty.isOpen());
        const int before = settledThreadCount();
        QVERIFY2(rig.comm.Open(), qPrintable(rig.comm.LastError()));
        QVERIFY(rig.comm.Enabled());
        QVERIFY(rig.comm.LastError().isEmpty());
        QTRY_COMPARE(threadCount(), before + 1);
        // A second Open ends the first thread and starts a new one.
        QVERIFY(rig.comm.Open());
        QTRY_COMPARE(threadCount(), before + 1);
        QVERIFY(rig.pty.write("\x01\x02"));
        QTRY_COMPARE(rig.received, QByteArray("\x01\x02"));
        rig.comm.Close();
        QVERIFY(!rig.comm.Enabled());
        QTRY_COMPARE(threadCount(), before);
        rig.comm.Close();
        QVERIFY(!rig.comm.Enabled());
    }

    void receiveOnOwnerThread()
    {
        PortRig rig;
        QVERIFY(rig.comm.Open());
        const QByteArray data("\xff\xff\x03\x02\x02\x03", 6);
        QVERIFY(rig.pty.write(data));
        QTRY_COMPARE(rig.received, data);
        QCOMPARE(rig.counts.first(), 6);
        for (QThread* t : rig.threads)
            QCOMPARE(t, QThread::currentThread());
    }

    void writeIsByteExact()
    {
        // Bytes a cooked terminal would change or swallow must pass untouched.
        PortRig rig;
        QVERIFY(rig.comm.Open());
        QByteArray data;
        for (int i = 0; i < 600; ++i)
            data += char(i % 256);
        data += QByteArray("\r\n\x11\x13\x03\x1a\x7f\xff\x00", 9);
        QCOMPARE(rig.comm._Write_(reinterpret_cast<const uint8_t*>(data.constData()), int(data.size())),
            int(data.size()));
        QCOMPARE(rig.pty.read(int(data.size())), data);
        QTRY_VERIFY(rig.txEmpty >= 1);
        QVERIFY(rig.received.isEmpty()); // no echo
    }

    void readWaitsOnlyForTheLineToGoQuiet()
    {
        PortRig rig;
        rig.comm.OnRxCharSignal = nullptr;
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abc"));
        QTRY_COMPARE(rig.comm.InQueCount(), 3);
        uint8_t buf[16] = {};
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.comm._Read_(buf, 16), 3);
        QVERIFY(t.elapsed() < 1500);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(buf), 3), QByteArray("abc"));
    }

    void purgeDiscardsInput()
    {
        PortRig rig;
        rig.comm.OnRxCharSignal = nullptr;
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("12345"));
        QTRY_COMPARE(rig.comm.InQueCount(), 5);
        rig.comm.PurgeIn();
        QCOMPARE(rig.comm.InQueCount(), 0);
        QVERIFY(rig.pty.write("6"));
        QTRY_COMPARE(rig.comm.InQueCount(), 1);
    }

    void lineSettings()
    {
        PortRig rig;
        rig.comm.setBaudRate(cbr19200); // closed: stored for the next Open
        termios t = rig.pty.slaveSettings();
        QVERIFY(cfgetospeed(&t) != B19200);
        QVERIFY(rig.comm.Open());
        t = rig.pty.slaveSettings();
        QCOMPARE(cfgetospeed(&t), speed_t(B19200));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(t.c_cflag & PARENB));
        QVERIFY(!(t.c_lflag & (ICANON | ECHO)));
        // While open each setting applies at once. (A pty forces 8 bits and no
        // parity whatever is asked, so only speed and stop bits can be seen here.)
        rig.comm.setBaudRate(cbr4800);
        rig.comm.setStopbits(sb2_0);
        t = rig.pty.slaveSettings();
        QCOMPARE(cfgetospeed(&t), speed_t(B4800));
        QVERIFY(t.c_cflag & CSTOPB);
        rig.comm.setStopbits(sb1_0);
        t = rig.pty.slaveSettings();
        QVERIFY(!(t.c_cflag & CSTOPB));
    }

    void modemLinesOnPtyAreNoError()
    {
        PortRig rig;
        QVERIFY(rig.comm.Open());
        rig.comm.DTR(1); // may fail on a pty; must not disturb the port
        rig.comm.RTS(1);
        QVERIFY(rig.comm.Enabled());
        QVERIFY(rig.pty.write("x"));
        QTRY_COMPARE(rig.received, QByteArray("x"));
    }

    void closeFromInsideHandler()
    {
        PortRig rig;
        int calls = 0;
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int) {
            ++calls;
            sender->Close();
        };
        const int threadsClosed = settledThreadCount();
        QVERIFY(rig.comm.Open());
        QElapsedTimer t;
        t.start();
        QVERIFY(rig.pty.write("abc"));
        QTRY_COMPARE(calls, 1);
        QVERIFY(!rig.comm.Enabled());
        QVERIFY2(t.elapsed() < 1500, "Close waited for the thread blocked in the hand-over");
        QTRY_COMPARE(threadCount(), threadsClosed);
        // Reopening afterwards works and receives again.
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) {
            QByteArray buf(count, '\0');
            sender->_Read_(reinterpret_cast<uint8_t*>(buf.data()), count);
            rig.received += buf;
        };
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("def"));
        QTRY_VERIFY(rig.received.endsWith("def"));
        QCOMPARE(calls, 1);
    }

    void handlerExceptionIsSwallowed()
    {
        PortRig rig;
        int calls = 0;
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) {
            ++calls;
            QByteArray buf(count, '\0');
            sender->_Read_(reinterpret_cast<uint8_t*>(buf.data()), count);
            throw std::runtime_error("handler fault");
        };
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("a"));
        QTRY_COMPARE(calls, 1);
        QVERIFY(rig.pty.write("b"));
        QTRY_COMPARE(calls, 2);
    }

    void unreadBytesAndHangupDoNotSpin()
    {
        PortRig rig;
        int calls = 0;
        rig.comm.OnRxCharSignal = [&](TComm64*, int) { ++calls; }; // reads nothing
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abc"));
        QTRY_COMPARE(calls, 1);
        double cpu = cpuSeconds();
        QTest::qWait(300);
        QCOMPARE(calls, 1); // nothing new arrived
        QVERIFY(rig.pty.write("d"));
        QTRY_COMPARE(calls, 2);
        rig.pty.closeMaster();
        cpu = cpuSeconds();
        QTest::qWait(300);
        QVERIFY2(cpuSeconds() - cpu < 0.1, "event thread spins on a hung-up line");
        rig.comm.Close();
    }

    void framesArriveThroughThePort()
    {
        struct Listener : FrameListener {
            QList<QByteArray> replies;
            void frameAccepted() override { }
            void DispatchReply(ShortBytes& rx) override
            {
                replies << rx.toByteArray();
                rx.clear();
            }
            void linkTrace(const QString&) override { }
            void sendOnClosedPort() override { }
        } listener;
        PortRig rig;
        FrameLink link(rig.comm, listener);
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) { link.CommRxCharSignal(sender, count); };
        QVERIFY(rig.comm.Open());
        link.SendFrame(ShortBytes { 0x02 });
        QCOMPARE(rig.pty.read(6), QByteArray("\xff\xff\x03\x02\x02\x03", 6));
        QVERIFY(rig.pty.write(QByteArray("\x00\xff\xff", 3)));
        QVERIFY(rig.pty.write(QByteArray("\x03\x02\x02\x03", 4)));
        QTRY_COMPARE(listener.replies.size(), 1);
        QCOMPARE(listener.replies[0], QByteArray("\xff\xff\x03\x02\x02\x03", 6));
    }
#endif
};

QTEST_GUILESS_MAIN(TestComm64)
#include "tst_comm64.moc"
