/*
 * Tests TComm64, a serial-port component, against a pseudo-terminal pair: the test writes on the
 * master side while TComm64 opens the slave. PortRig sets the port to 4800 baud with receive and
 * transmit-empty events. For each receive event it records the byte count, the thread the handler
 * ran on and the bytes read. Open runs an event thread whose events reach handlers on the owner's
 * thread, so tests wait with QTRY_* and watch /proc thread counts and process CPU time. When
 * KVR_PROBE_OPEN is set, main only tries to open one port and prints the result.
 */
#include "link/comm64.h"
#include "link/comm64_handover.h"
#include "link/framelink.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <thread>

#ifndef _WIN32
#include "ptypair.h"
#include "simprocess.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace
{

#ifndef _WIN32
// Counts the entries of /proc/self/task other than . and .., one per thread of this process.
// Returns 0 when the directory cannot be opened.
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
    // Polls every 10 ms, at most 50 times, until two counts in a row agree. This keeps a thread
    // still leaving from an earlier test out of the baseline.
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
    // Returns the process CPU time summed over all threads. It tells an event thread that waits
    // from one that busy-loops.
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
        // The handler reads at most the announced count and appends only what _Read_ returned, so
        // a failed read (-1) adds nothing. It also records each call's thread, to check where
        // handlers run.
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
        // StrErrFlag knows single flag values. 3 is 1 and 2 together, so it gets the fallback
        // text.
        QTest::newRow("combined flags") << false << 3 << "Unknown error";
        QTest::newRow("mode") << false << 32768
                              << "The requested mode is not supported, or the hFile parameter is invalid. If "
                                 "this value is specified, it is the only valid error.";
        // StrStatus joins the text of each set bit. 0x0005 is 0x0001 plus 0x0004, the same mask
        // that EventMask gives for receive and transmit-empty below.
        QTest::newRow("rx and tx empty")
            << true << 0x0005 << "Receive character signalled.TX empty signalled.";
        // 0x01C8 sets 0x0008, 0x0040, 0x0080 and 0x0100. The Break text (0x0040, as evBreak's mask
        // shows) comes first although 0x0008 is also set, so the texts follow StrStatus's own
        // order, not rising bit value.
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
        // AllEvents covers nine bits, 0x01FF.
        QCOMPARE(EventMask(AllEvents), 0x01FFu);
        QCOMPARE(EventMask(EventSet({ evRxChar, evTxEmpty })), 0x0005u);
        QCOMPARE(EventMask(EventSet({ evBreak })), 0x0040u);
        QCOMPARE(BaudRateValue(cbr4800), 4800);
        QCOMPARE(BaudRateValue(cbr921600), 921600);
    }

    void closedPort()
    {
        TComm64 comm;
        // Closing a port that was never opened must do nothing, even twice.
        comm.Close();
        comm.Close();
        uint8_t b[4] = {};
        // On a closed port, reads and writes return -1, the queue count is 0 and line calls report
        // failure.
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
        // COMn maps to /dev/ttyS with n minus one: COM12 gives ttyS11. Names that are already
        // paths pass through unchanged.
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

    void problemOfSystemError_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("problem");
#ifndef _WIN32
        QTest::newRow("ENOENT") << ENOENT << int(PortProblem::Missing);
        QTest::newRow("ENXIO") << ENXIO << int(PortProblem::Missing);
        QTest::newRow("EACCES") << EACCES << int(PortProblem::NoPermission);
        QTest::newRow("EPERM") << EPERM << int(PortProblem::NoPermission);
        QTest::newRow("EBUSY") << EBUSY << int(PortProblem::InUse);
        QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << int(PortProblem::InUse);
        // EIO counts as a missing device, like ENOENT and ENXIO. EINVAL maps to Other.
        QTest::newRow("EIO") << EIO << int(PortProblem::Missing);
        QTest::newRow("EINVAL") << EINVAL << int(PortProblem::Other);
#endif
    }
    void problemOfSystemError()
    {
        QFETCH(int, error);
        QFETCH(int, problem);
        QCOMPARE(int(TComm64::ProblemOfSystemError(error)), problem);
    }

    void problemTexts()
    {
        const QString p = QStringLiteral("/dev/ttyUSB0");
        // The permission text must name the device path and the dialout group, besides the hint
        // checked on the next line.
        const QString permission = TComm64::ProblemText(PortProblem::NoPermission, p);
        QVERIFY(permission.contains(p));
        QVERIFY(permission.contains(QStringLiteral("dialout")));
        QVERIFY(permission.contains(QString::fromUtf8("zaloguj ponownie")));
        QVERIFY(TComm64::ProblemText(PortProblem::Missing, p)
                    .contains(QStringLiteral("nie ma takiego urządzenia")));
        QVERIFY(TComm64::ProblemText(PortProblem::InUse, p)
                    .contains(QString::fromUtf8("używany przez inny program")));
    }

    void openFailureSaysWhy()
    {
        TComm64 comm;
        comm.setDeviceName(QStringLiteral("/nonexistent/ttyX"));
        // A path that does not exist fails Open with the Missing text, and the port stays
        // disabled.
        QVERIFY(!comm.Open());
        QVERIFY(!comm.Enabled());
        QCOMPARE(comm.LastError(),
            TComm64::ProblemText(PortProblem::Missing, QStringLiteral("/nonexistent/ttyX")));
        comm.setDeviceName(QStringLiteral("/dev/null")); // exists, but is no terminal
        QVERIFY(!comm.Open());
        // /dev/null opens but gets the NotSerial text, so Open checks that the device is a
        // terminal.
        QCOMPARE(comm.LastError(), TComm64::ProblemText(PortProblem::NotSerial, QStringLiteral("/dev/null")));
    }

#ifndef _WIN32
    // A terminal the user may not open. Root opens anything, so as root the
    // open is tried by this program again, run as nobody.
    void permissionProblemNamesTheFix()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        const QString expected = TComm64::ProblemText(PortProblem::NoPermission, pty.slavePath());
        // For a non-root user, mode 0 is enough to refuse the open, so the component's own Open
        // can be checked in this process.
        if (::geteuid() != 0) {
            QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0) == 0);
            TComm64 comm;
            comm.setDeviceName(pty.slavePath());
            QVERIFY(!comm.Open());
            QCOMPARE(comm.LastError(), expected);
            return;
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: no way to open the port as a user without rights");
        // Mode 0600 leaves only the owner able to open the terminal, so uid and gid 65534 with no
        // supplementary groups are refused.
        QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0600) == 0);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // KVR_PROBE_OPEN makes main only open the port and print LastError, so the child's
        // standard output is the text to compare.
        env.insert(QStringLiteral("KVR_PROBE_OPEN"), pty.slavePath());
        probe.setProcessEnvironment(env);
        probe.start(setpriv,
            { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath() });
        QVERIFY(probe.waitForFinished(10000));
        const QString said = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        // With no output there is nothing to compare, so the test is skipped and reports the
        // child's error output.
        if (said.isEmpty())
            QSKIP(qPrintable(QStringLiteral("this program cannot run as nobody: ")
                + QString::fromLocal8Bit(probe.readAllStandardError())));
        QCOMPARE(said, expected);
    }
#endif

    void openReopenClose()
    {
        PortRig rig;
        QVERIFY(rig.pty.isOpen());
        // The baseline is taken after earlier tests' threads have left, because the checks below
        // expect Open to add exactly one thread.
        const int before = settledThreadCount();
        QVERIFY2(rig.comm.Open(), qPrintable(rig.comm.LastError()));
        QVERIFY(rig.comm.Enabled());
        QVERIFY(rig.comm.LastError().isEmpty());
        QTRY_COMPARE(threadCount(), before + 1);
        // A second Open ends the first thread and starts a new one.
        QVERIFY(rig.comm.Open());
        // A second Open on an open port replaces its event thread, so the count stays one above
        // the baseline.
        QTRY_COMPARE(threadCount(), before + 1);
        QVERIFY(rig.pty.write("\x01\x02"));
        QTRY_COMPARE(rig.received, QByteArray("\x01\x02"));
        rig.comm.Close();
        QVERIFY(!rig.comm.Enabled());
        // Close ends the event thread and the count returns to the baseline. The second Close
        // changes nothing.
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
        // All six bytes arrive in the first event. Every handler call runs on the test's own
        // thread, not on the port's event thread.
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
        // The 600 bytes hold every value from 0 to 255 more than twice. The tail adds CR, LF, XON,
        // XOFF, Ctrl-C, Ctrl-Z, DEL, 0xFF and NUL, for 609 bytes in all.
        data += QByteArray("\r\n\x11\x13\x03\x1a\x7f\xff\x00", 9);
        // _Write_ must report every byte as written. The master must read the bytes unchanged, and
        // a transmit-empty event must follow.
        QCOMPARE(rig.comm._Write_(reinterpret_cast<const uint8_t*>(data.constData()), int(data.size())),
            int(data.size()));
        QCOMPARE(rig.pty.read(int(data.size())), data);
        QTRY_VERIFY(rig.txEmpty >= 1);
        QVERIFY(rig.received.isEmpty()); // no echo
    }

    // _Read_ takes what comes within its time: bytes that follow within the
    // quiet interval join the read; a quiet line ends it; nothing at all
    // fails after 2000 ms.
    void readWaitsForTheLineToGoQuiet_data()
    {
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<int>("laterAfterMs");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // There are three cases. Seven bytes that arrive 100 ms after "abc" join the read, which
        // gets all 10 asked for. With nothing more, the read returns its 3 bytes after at least
        // 200 ms. Bytes that arrive 600 ms later are too late, and the 3 come back within 550 ms.
        QTest::newRow("rest follows") << QByteArray("defghij") << 100 << 10 << 80 << 1000;
        QTest::newRow("line goes quiet") << QByteArray() << 0 << 3 << 200 << 1000;
        QTest::newRow("rest too late") << QByteArray("defghij") << 600 << 3 << 200 << 550;
    }
    void readWaitsForTheLineToGoQuiet()
    {
        QFETCH(QByteArray, later);
        QFETCH(int, laterAfterMs);
        QFETCH(int, result);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        PortRig rig;
        // Without a handler, the bytes stay queued for the _Read_ below.
        rig.comm.OnRxCharSignal = nullptr;
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abc"));
        // Waits until all three bytes are in the input queue before the read is timed.
        QTRY_COMPARE(rig.comm.InQueCount(), 3);
        // The rest is written from another thread while the test thread is blocked in _Read_.
        std::thread writer([&] {
            if (later.isEmpty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(laterAfterMs));
            rig.pty.write(later);
        });
        uint8_t buf[10] = {};
        QElapsedTimer t;
        t.start();
        const int got = rig.comm._Read_(buf, 10);
        const qint64 ms = t.elapsed();
        writer.join();
        QCOMPARE(got, result);
        QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
        // Whatever was read must be the start of "abc" followed by the later bytes.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(buf), got), (QByteArray("abc") + later).left(got));
    }
    void readOfNothingFailsAfterItsTime()
    {
        PortRig rig;
        rig.comm.OnRxCharSignal = nullptr;
        QVERIFY(rig.comm.Open());
        uint8_t buf[4] = {};
        QElapsedTimer t;
        t.start();
        // With nothing queued and nothing arriving, _Read_ returns -1, but only after about 2000
        // ms.
        QCOMPARE(rig.comm._Read_(buf, 4), -1);
        QVERIFY(t.elapsed() >= 1900 && t.elapsed() < 3000);
    }

    void purgeDiscardsInput()
    {
        PortRig rig;
        rig.comm.OnRxCharSignal = nullptr;
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("12345"));
        QTRY_COMPARE(rig.comm.InQueCount(), 5);
        // PurgeIn drops the five queued bytes at once. A byte written after it is queued as usual.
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
        // Before Open the terminal is not yet at 19200, so the check after Open shows that Open
        // applied the stored speed.
        QVERIFY(cfgetospeed(&t) != B19200);
        QVERIFY(rig.comm.Open());
        t = rig.pty.slaveSettings();
        QCOMPARE(cfgetospeed(&t), speed_t(B19200));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(t.c_cflag & PARENB));
        // Open puts the line in raw mode: 8 data bits, no parity, no canonical input and no echo.
        QVERIFY(!(t.c_lflag & (ICANON | ECHO)));
        // While open each setting applies at once. (A pty forces 8 bits and no
        // parity whatever is asked, so only speed and stop bits can be seen here.)
        rig.comm.setBaudRate(cbr4800);
        // Speed and stop bits set while the port is open reach the terminal at once, without a
        // reopen.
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
        // Failing modem-line calls must leave the port enabled and still receiving.
        QVERIFY(rig.comm.Enabled());
        QVERIFY(rig.pty.write("x"));
        QTRY_COMPARE(rig.received, QByteArray("x"));
    }

    void closeFromInsideHandler()
    {
        PortRig rig;
        int calls = 0;
        // This handler closes the port from inside the receive event, while the event thread is
        // still in the hand-over.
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
        // The 1500 ms bound catches a Close that waits on the event thread, which itself is
        // blocked until this handler returns.
        QVERIFY2(t.elapsed() < 1500, "Close waited for the thread blocked in the hand-over");
        // The event thread still ends once the handler has returned.
        QTRY_COMPARE(threadCount(), threadsClosed);
        // Reopening afterwards works and receives again.
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) {
            QByteArray buf(count, '\0');
            sender->_Read_(reinterpret_cast<uint8_t*>(buf.data()), count);
            rig.received += buf;
        };
        // After reopening, the new handler gets the bytes. calls stays 1, so the closing handler
        // never ran again.
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("def"));
        QTRY_VERIFY(rig.received.endsWith("def"));
        QCOMPARE(calls, 1);
    }

    void handlerExceptionIsSwallowed()
    {
        PortRig rig;
        int calls = 0;
        // The handler takes its byte and then throws. The second byte must still raise a second
        // event, so the exception does not stop event delivery.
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

    void unreadBytesDoNotSpin()
    {
        PortRig rig;
        int calls = 0;
        rig.comm.OnRxCharSignal = [&](TComm64*, int) { ++calls; }; // reads nothing
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abc"));
        QTRY_COMPARE(calls, 1);
        // With three bytes left unread, no further event may come and the process may use at most
        // 0.1 s of CPU over 300 ms.
        const double cpu = cpuSeconds();
        QTest::qWait(300);
        QCOMPARE(calls, 1); // nothing new arrived
        QVERIFY2(cpuSeconds() - cpu < 0.1, "event thread spins on unread bytes");
        // A new byte raises a further event even though the first three are still unread.
        QVERIFY(rig.pty.write("d"));
        QTRY_COMPARE(calls, 2);
        rig.comm.Close();
    }

    // A handler that takes only part of what waits gets the rest in further
    // events, though no new byte arrives to announce it.
    void bytesLeftByTheHandlerComeAgain()
    {
        PortRig rig;
        // The handler takes at most two bytes per event.
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) {
            rig.counts << count;
            uint8_t two[2];
            const int n = sender->_Read_(two, std::min(count, 2));
            rig.received += QByteArray(reinterpret_cast<const char*>(two), std::max(n, 0));
        };
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abcdef"));
        QTRY_COMPARE(rig.received, QByteArray("abcdef"));
        // The counts run 6, then 4 after two bytes are taken, then 2. Each partial read leads to
        // another event for what is left.
        QCOMPARE(rig.counts, (QList<int> { 6, 4, 2 }));
        rig.comm.Close();
    }

    // The far end goes away (a pulled adapter): the port is closed and says
    // why, whether the owner was reading or not, and opens again later.
    void hangupClosesThePort_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::newRow("reading") << true;
        QTest::newRow("bytes left unread") << false;
    }
    void hangupClosesThePort()
    {
        QFETCH(bool, reading);
        PortRig rig;
        // The empty handler leaves the bytes unread, so the hang-up must be noticed even with data
        // waiting.
        if (!reading)
            rig.comm.OnRxCharSignal = [](TComm64*, int) {};
        int lost = 0;
        // OnPortLost runs once, and the port is already disabled when it does.
        rig.comm.OnPortLost = [&](TComm64* sender) {
            ++lost;
            QVERIFY(!sender->Enabled());
        };
        const int threadsBefore = settledThreadCount();
        QVERIFY(rig.comm.Open());
        QVERIFY(rig.pty.write("abc"));
        // Gives the handler time to take "abc" before the master side is closed.
        QTest::qWait(50);
        QElapsedTimer t;
        t.start();
        // Closing the master side hangs up the slave side that the component holds.
        rig.pty.closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 1000);
        // The loss must be reported within a second of the hang-up.
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!rig.comm.Enabled());
        // LastError names the device path and carries the disconnection text.
        QVERIFY(rig.comm.LastError().contains(rig.pty.slavePath()));
        QVERIFY(rig.comm.LastError().contains(QString::fromUtf8("odłączone")));
        if (reading)
            QCOMPARE(rig.received, QByteArray("abc")); // what came before is not lost
        // The event thread ends and does not spin afterwards: under 0.1 s of CPU over 200 ms, with
        // no second loss report.
        QTRY_COMPARE(threadCount(), threadsBefore);
        const double cpu = cpuSeconds();
        QTest::qWait(200);
        QVERIFY(cpuSeconds() - cpu < 0.1);
        QCOMPARE(lost, 1);
        // Plugged in again (here: a new line under the component).
        PtyPair again;
        // A fresh Open on a new pty succeeds and clears the loss text from LastError.
        rig.comm.setDeviceName(again.slavePath());
        QVERIFY2(rig.comm.Open(), qPrintable(rig.comm.LastError()));
        QVERIFY(rig.comm.LastError().isEmpty());
        rig.comm.Close();
    }

    // A write into a line that went away fails and closes the port.
    void writeToHungUpLineFails()
    {
        PortRig rig;
        int lost = 0;
        rig.comm.OnPortLost = [&](TComm64*) { ++lost; };
        QVERIFY(rig.comm.Open());
        rig.pty.closeMaster();
        const uint8_t frame[] = { 0xFF, 0xFF, 0x03, 0x02, 0x02, 0x03 };
        int result = 0;
        // Writes until the port reports itself closed, at most 50 times with 10 ms between tries.
        // The hang-up may be found by the event thread or by the write itself.
        for (int i = 0; i < 50 && rig.comm.Enabled(); ++i) { // before or after the thread noticed
            result = rig.comm._Write_(frame, 6);
            QTest::qWait(10);
        }
        QVERIFY(!rig.comm.Enabled());
        // Either result is allowed: a write that went out reports all 6 bytes, a refused one
        // reports -1.
        QVERIFY(result == -1 || result == 6);
        // Either way, the loss is reported exactly once.
        QTRY_COMPARE(lost, 1);
    }

    // Both events in one mask: the receive handler runs first.
    void receiveBeforeTransmitEmpty()
    {
        TComm64 comm;
        QStringList order;
        comm.OnRxCharSignal = [&](TComm64*, int) { order << QStringLiteral("rx"); };
        comm.OnTxEmptySignal = [&](TComm64*) { order << QStringLiteral("tx"); };
        // Drives the hand-over directly, without an open port. The event side runs on a
        // std::thread, and the owner side runs while QTRY_COMPARE spins this thread's event loop.
        auto handOver = std::make_shared<EventHandOver>();
        handOver->owner = &comm;
        bool delivered = false;
        std::thread eventThread(
            [&] { delivered = EventHandOver::handOver(handOver, CommEvent::TxEmpty | CommEvent::RxChar); });
        QTRY_COMPARE(order.size(), 2);
        eventThread.join();
        QVERIFY(delivered);
        QCOMPARE(order, (QStringList { QStringLiteral("rx"), QStringLiteral("tx") }));
    }

    void staleInputIsFlushedAtOpen()
    {
        PortRig rig;
        // Bytes written before Open must be discarded by Open and never reach the handler.
        QVERIFY(rig.pty.write("stale"));
        QTest::qWait(50);
        QVERIFY(rig.comm.Open());
        QCOMPARE(rig.comm.InQueCount(), 0);
        QVERIFY(rig.pty.write("new"));
        QTRY_COMPARE(rig.received, QByteArray("new"));
    }

    // A setting the line does not take fails the open (a pty keeps 8 data
    // bits and no parity whatever it is asked).
    void unappliedSettingFailsOpen_data()
    {
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("databits");
        QTest::newRow("even parity") << int(paEven) << int(da8);
        QTest::newRow("7 data bits") << int(paNone) << int(da7);
        QTest::newRow("4 data bits") << int(paNone) << int(da4);
    }
    void unappliedSettingFailsOpen()
    {
        QFETCH(int, parity);
        QFETCH(int, databits);
        PortRig rig;
        // A pty keeps 8 data bits and no parity, so these settings do not take and Open must fail,
        // leaving the port disabled.
        rig.comm.setParity(TParity(parity));
        rig.comm.setDatabits(TDatabits(databits));
        QVERIFY(!rig.comm.Open());
        QVERIFY(!rig.comm.Enabled());
        QVERIFY2(rig.comm.LastError().contains(QString::fromUtf8("Nie można ustawić parametrów portu")),
            qPrintable(rig.comm.LastError()));
        // With 8 data bits and no parity restored, the same port opens.
        rig.comm.setParity(paNone);
        rig.comm.setDatabits(da8);
        QVERIFY(rig.comm.Open());
    }

    void portHeldByKvrsimIsInUse()
    {
        PtyPair pty;
        // The simulator holds the terminal, so the component's Open is refused with the in-use
        // text.
        SimProcess sim({ QStringLiteral("--device"), pty.slavePath() });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        TComm64 comm;
        comm.setDeviceName(pty.slavePath());
        QVERIFY(!comm.Open());
        QCOMPARE(comm.LastError(), TComm64::ProblemText(PortProblem::InUse, pty.slavePath()));
    }

    // Another opener (even root, whom TIOCEXCL does not stop) is told the
    // port is in use; after Close the port is free at once.
    void secondOpenerIsToldInUse()
    {
        PortRig rig;
        QVERIFY(rig.comm.Open());
        TComm64 other;
        other.setDeviceName(rig.pty.slavePath());
        QVERIFY(!other.Open());
        QCOMPARE(other.LastError(), TComm64::ProblemText(PortProblem::InUse, rig.pty.slavePath()));
        rig.comm.Close();
        // Right after Close, the other opener succeeds without any wait.
        QVERIFY2(other.Open(), qPrintable(other.LastError()));
    }

#ifdef __linux__
    // Bytes short of what the reader wants wait in the driver: a frame that
    // arrives in pieces is one receive event, and a short group still comes
    // once the line is quiet.
    void bytesGatherUntilWantedOrQuiet()
    {
        PortRig rig;
        QVERIFY(rig.comm.Open());
        // With 100 bytes wanted, the pieces of 10, 40 and 50 bytes written 5 ms apart are
        // delivered as one event of 100.
        rig.comm.SetReceiveWanted(100);
        const QByteArray frame(100, 'x');
        QVERIFY(rig.pty.write(frame.left(10)));
        QTest::qWait(5);
        QVERIFY(rig.pty.write(frame.mid(10, 40)));
        QTest::qWait(5);
        QVERIFY(rig.pty.write(frame.mid(50)));
        QTRY_COMPARE(rig.received, frame);
        QCOMPARE(rig.counts, QList<int> { 100 });
        // Three bytes, fewer than wanted, still come as one event once the line is quiet.
        QVERIFY(rig.pty.write("abc"));
        QTRY_COMPARE(rig.received, frame + "abc");
        QCOMPARE(rig.counts, (QList<int> { 100, 3 }));
    }
#endif

    void framesArriveThroughThePort()
    {
        // The listener keeps each reply and clears the buffer it is handed.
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
        // Received bytes go to FrameLink, which passes complete frames to the listener.
        rig.comm.OnRxCharSignal = [&](TComm64* sender, int count) { link.CommRxCharSignal(sender, count); };
        QVERIFY(rig.comm.Open());
        link.SendFrame(ShortBytes { 0x02 });
        // Sending the payload 02 puts a 6-byte frame on the line.
        QCOMPARE(rig.pty.read(6), QByteArray("\xff\xff\x03\x02\x02\x03", 6));
        // A stray 00 before the frame, and a frame split across two writes, must still give one
        // reply: the frame without the stray byte.
        QVERIFY(rig.pty.write(QByteArray("\x00\xff\xff", 3)));
        QVERIFY(rig.pty.write(QByteArray("\x03\x02\x02\x03", 4)));
        QTRY_COMPARE(listener.replies.size(), 1);
        QCOMPARE(listener.replies[0], QByteArray("\xff\xff\x03\x02\x02\x03", 6));
    }
#endif
};

// KVR_PROBE_OPEN=path: only open that port and print why it failed (the
// permission test runs this program so, under another user).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString probe = qEnvironmentVariable("KVR_PROBE_OPEN");
    if (!probe.isEmpty()) {
        TComm64 comm;
        comm.setDeviceName(probe);
        const bool opened = comm.Open();
        std::printf("%s\n", comm.LastError().toUtf8().constData());
        // The printed LastError line is what the permission test compares. The exit code is 0 when
        // the open succeeded and 1 when it failed.
        return opened ? 0 : 1;
    }
    // Without the probe variable, the tests run as a normal QTest binary with the given
    // command-line arguments.
    TestComm64 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_comm64.moc"
