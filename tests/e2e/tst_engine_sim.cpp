// The command engine on the real serial component against kvrsim over a
// pseudo-terminal: login, a full read, a write of a few changed bytes, with
// and without kvrsim's line faults.
#include "link/comm64.h"
#include "protocol/commandengine.h"
#include "recordinghost.h"
#include "simprocess.h"

#include <QtTest>
#include <memory>

namespace
{
// The status decoder's part that matters here: a status reply identifies the
// controller and sets Connected.
class SimHost : public RecordingHost
{
public:
    CommandEngine* engine = nullptr;
    void STATupdate(const ShortBytes& frame) override
    {
        RecordingHost::STATupdate(frame);
        if (frame.size() < 3 + 15 || !engine)
            return;
        const QByteArray p = frame.mid(3, 15).toByteArray();
        const QString version = QStringLiteral("%1.%2 %3-%4-%5")
                                    .arg(QChar(p[4]))
                                    .arg(QString::fromLatin1(p.mid(5, 2)), QString::fromLatin1(p.mid(7, 4)),
                                        QString::fromLatin1(p.mid(11, 2)), QString::fromLatin1(p.mid(13, 2)));
        engine->identity().serial
            = (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) | uint8_t(p[3]);
        engine->Conn.Identified(version, false);
    }
};

struct Rig {
    SimProcess sim;
    TComm64 comm;
    SimHost host;
    ControllerIdentity identity;
    ControllerMemory memory { identity };
    CommandEngine engine { comm, memory, identity, host };

    explicit Rig(const QStringList& args)
        : sim(args)
    {
        host.engine = &engine;
        host.DefaultAnswer = MsgAnswer::No;
        comm.setDeviceName(sim.portPath());
        comm.setBaudRate(cbr4800);
        comm.OnRxCharSignal = [this](TComm64*, int count) { engine.Link.CommRxCharSignal(&comm, count); };
    }
    bool open()
    {
        if (sim.portPath().isEmpty() || !comm.Open())
            return false;
        comm.DTR(1);
        comm.RTS(1);
        engine.RW_Timer.start(); // what the idle handler does while not connected
        return true;
    }
    QByteArray image(int from, int to) const
    {
        return QByteArray(reinterpret_cast<const char*>(memory.ConfigImage.data()) + from, to - from);
    }
};
} // namespace

class TestEngineSim : public QObject
{
    Q_OBJECT

private slots:
    void readAndWrite_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("clean line") << QStringList();
        QTest::newRow("dropped replies") << QStringList { "fault drop 0.15" };
        QTest::newRow("wrong sums") << QStringList { "fault corrupt 0.15" };
        QTest::newRow("noise") << QStringList { "fault noise 0.3" };
        QTest::newRow("split replies") << QStringList { "fault split on" };
        QTest::newRow("all at once") << QStringList { "fault drop 0.1", "fault corrupt 0.1",
            "fault noise 0.2", "fault split on" };
        // Every reply after the repeat: duplicates for other addresses, and
        // lost replies behind them.
        QTest::newRow("slow replies and drops") << QStringList { "fault slow 1100", "fault drop 0.2" };
    }
    void readAndWrite()
    {
        QFETCH(QStringList, faults);
        Rig rig({ QStringLiteral("--demo"), QStringLiteral("--seed"), QStringLiteral("7") });
        QVERIFY2(!rig.sim.portPath().isEmpty(), qPrintable(rig.sim.startError()));
        for (const QString& f : faults)
            QVERIFY(rig.sim.command(f).startsWith(QLatin1String("OK")));
        rig.host.answers = { MsgAnswer::Yes }; // "Odczytać dane?"
        QVERIFY2(rig.open(), qPrintable(rig.comm.LastError()));

        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Conn.Connected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Transfer.DataLoaded, 60000);
        QVERIFY(rig.host.messages.first().text.contains(QString::fromUtf8("Odczytać dane?")));
        QCOMPARE(rig.image(0x1000, 0x1400), rig.sim.dump(0x1000, 1024));
        QVERIFY(!rig.memory.Differs(0x1000, 1024));

        // Change a few bytes and write them back.
        const QByteArray before = rig.sim.dump(0x1000, 1024);
        const QList<int> changed { 0x10E1, 0x1200, 0x1204, 0x1300, 0x13C7, 0x13C8 };
        for (int a : changed)
            rig.memory.ConfigImage[size_t(a)] ^= 0x5A;
        rig.engine.Transfer.DataLoaded = false;
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.NothingQueued(), 5000);
        rig.engine.Transfer.TB_WRClick();
        QVERIFY(IsSingle(rig.engine.PendingCommand, Cmd::WriteBlock));
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Transfer.DataLoaded, 60000);
        QVERIFY(!rig.memory.Differs(0x1000, 1024));
        const QByteArray after = rig.sim.dump(0x1000, 1024);
        QCOMPARE(after, rig.image(0x1000, 0x1400));
        QList<int> differing;
        for (int i = 0; i < 1024; ++i)
            if (after[i] != before[i])
                differing << 0x1000 + i;
        QCOMPARE(differing, changed);
        rig.comm.Close();
    }

    // A value typed while its block is on its way is not lost: the write
    // sends it again and the controller ends up with it.
    void editWhileBlockInFlight()
    {
        Rig rig({ QStringLiteral("--turnaround"), QStringLiteral("300") });
        QVERIFY2(!rig.sim.portPath().isEmpty(), qPrintable(rig.sim.startError()));
        rig.host.answers = { MsgAnswer::Yes }; // "Odczytać dane?"
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Transfer.DataLoaded, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.NothingQueued(), 5000);
        const int a = 0x1200;
        const uint8_t typed = uint8_t(rig.memory.ConfigImage[a] ^ 0x11);
        const uint8_t retyped = uint8_t(typed ^ 0x22);
        rig.memory.ConfigImage[a] = typed;
        rig.engine.Transfer.DataLoaded = false;
        rig.engine.Transfer.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.engine.ActiveCommand.isEmpty()
                && rig.engine.ActiveCommand[0] == Cmd::WriteBlock && rig.engine.Transfer.XferAddr == a,
            5000);
        rig.memory.ConfigImage[a] = retyped; // the request with `typed` is on its way
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Transfer.DataLoaded, 30000);
        QCOMPARE(rig.sim.dump(a, 1), QByteArray(1, char(retyped)));
        QVERIFY(!rig.memory.Differs(0x1000, 1024));
        rig.comm.Close();
    }

    // The line goes away: the port closes by itself within a second, says
    // why, and opens again on the line that comes back.
    void hangupClosesAndReopens()
    {
        Rig rig({});
        QVERIFY2(!rig.sim.portPath().isEmpty(), qPrintable(rig.sim.startError()));
        int lost = 0;
        rig.comm.OnPortLost = [&](TComm64*) { ++lost; };
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Conn.Connected, 30000);
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.sim.command(QStringLiteral("fault hangup")), QStringLiteral("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 1000);
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!rig.comm.Enabled());
        QVERIFY(rig.comm.LastError().contains(rig.sim.portPath()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.engine.Conn.Connected, 5000); // the link runs out
        const QString back = rig.sim.command(QStringLiteral("fault none"));
        QVERIFY2(back.startsWith(QLatin1String("OK PORT ")), qPrintable(back));
        rig.comm.setDeviceName(back.mid(8));
        QVERIFY2(rig.open(), qPrintable(rig.comm.LastError()));
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Conn.Connected, 30000);
        rig.comm.Close();
    }

    // A controller with another password: the working image's password logs in.
    void imagePasswordLogsIn()
    {
        Rig rig({ QStringLiteral("--password"), QStringLiteral("1234") });
        QVERIFY2(!rig.sim.portPath().isEmpty(), qPrintable(rig.sim.startError()));
        for (int i = 0; i < 4; ++i)
            rig.memory.ConfigImage[size_t(Mem::ServicePassword + i)] = uint8_t(i + 1);
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine.Conn.Connected, 30000);
        QCOMPARE(rig.identity.password, QByteArray::fromHex("01020304"));
        for (const QString& line : rig.host.memo1)
            QVERIFY2(!line.contains(QStringLiteral("05 01 02 03 04")), qPrintable(line));
        rig.comm.Close();
    }
};

QTEST_MAIN(TestEngineSim)
#include "tst_engine_sim.moc"
