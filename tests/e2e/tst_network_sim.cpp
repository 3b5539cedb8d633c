// KVRsoft in a real window on a controller behind a serial device server:
// kvrsim on a pseudo-terminal, Debian's ser2net in front of it on loopback
// (one raw listener, one Telnet listener with RFC 2217). Memory full of 0xFF
// and data with 0D 00 / 0D 0A must cross both byte-exact; a server that dies,
// refuses or never answers must be told within its bound, the window alive.
#include "app/mainwindow.h"
#include "config/memorymap.h"
#include "messageanswerer.h"
#include "ser2netprocess.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "windowenv.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <memory>

namespace
{
const QColor Gray(0x80, 0x80, 0x80);

QByteArray configArea(const ControllerMemory& m, bool module)
{
    const auto& image = module ? m.ModuleCopy : m.ConfigImage;
    return QByteArray(
        reinterpret_cast<const char*>(image.data() + Mem::ConfigAreaStart), Mem::ConfigAreaSize);
}

// Notes the longest pause of the event loop while it lives.
struct LoopWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    LoopWatch()
    {
        clock.start();
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start();
    }
};

struct NetRig {
    SimProcess sim;
    std::unique_ptr<Ser2NetProcess> server;
    WindowEnv env;
    MessageAnswerer answers;
    std::unique_ptr<TForm1> form;

    QString start()
    {
        if (sim.portPath().isEmpty())
            return sim.startError();
        server = std::make_unique<Ser2NetProcess>(sim.portPath());
        return server->startError();
    }
    bool show(const QString& port)
    {
        form = std::make_unique<TForm1>(env.settings, QStringList {}, port);
        form->resize(1100, 760);
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
};

#define NEEDS_DISPLAY_AND_SER2NET()                                                                          \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                             \
        QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");                               \
    if (!Ser2NetProcess::available())                                                                        \
        QSKIP("needs ser2net (scripts/kvr test installs it)");
} // namespace

class TestNetworkSim : public QObject
{
    Q_OBJECT

private slots:
    void readAndWriteByteExact_data()
    {
        QTest::addColumn<bool>("telnet");
        QTest::newRow("socket://") << false;
        QTest::newRow("rfc2217://") << true;
    }
    void readAndWriteByteExact()
    {
        NEEDS_DISPLAY_AND_SER2NET();
        QFETCH(bool, telnet);
        NetRig rig;
        const QString error = rig.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        SimProcess& sim = rig.sim;

        QVERIFY(FillWithTelnetBytes(sim));

        const QString port = telnet ? rig.server->telnetName() : rig.server->rawName();
        QVERIFY(rig.show(port));
        TForm1& form = *rig.form;
        QTRY_VERIFY2_WITH_TIMEOUT(form.Engine.Conn.Connected, qPrintable(form.Comm.LastError()), 15000);
        // The read offer is answered Yes.
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 30000);
        QCOMPARE(configArea(form.Memory, true).toHex(),
            sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex());
        QCOMPARE(form.StatusPanels[0]->text(), port + QStringLiteral(" open"));

        // Edited bytes that look like Telnet's line ends and commands.
        const int addr = 0x1300;
        const QByteArray edit = QByteArray::fromHex("0d000d0a00ff0d0a0d");
        for (int i = 0; i < edit.size(); ++i)
            form.Memory.cfg(addr + i) = uint8_t(edit[i]);
        form.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memory.Differs(addr, int(edit.size())), 15000);
        QCOMPARE(sim.dump(addr, int(edit.size())).toHex(), edit.toHex());
        QCOMPARE(sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex(),
            configArea(form.Memory, false).toHex());
        if (telnet)
            QVERIFY(form.grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_network.png")));
    }

    // The server dies in the middle of a read: shown closed within a second,
    // the read ended and the image not taken as read; reopening reconnects.
    void serverKilledMidRead()
    {
        NEEDS_DISPLAY_AND_SER2NET();
        NetRig rig;
        const QString error = rig.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString port = rig.server->telnetName();
        QVERIFY(rig.show(port));
        TForm1& form = *rig.form;
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.XferAddr >= 0x1100, 20000);
        QVERIFY(!form.Engine.Transfer.DataLoaded);
        LoopWatch watch;
        QElapsedTimer t;
        t.start();
        rig.server->kill();
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanels[0]->text(), port + QStringLiteral(" closed"), 1000);
        QVERIFY(t.elapsed() < 1000);
        QCOMPARE(form.Com_ind->fill(), Gray);
        QVERIFY2(form.StatusPanels[0]->toolTip().contains(QString::fromUtf8("serwer zakończył połączenie")),
            qPrintable(form.StatusPanels[0]->toolTip()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !form.PgBar1->isVisible() || form.PgBar1->value() == form.PgBar1->minimum(), 1000);
        QTest::qWait(1500);
        QVERIFY(!form.Engine.Transfer.DataLoaded);
        QVERIFY2(watch.longest < 300, qPrintable(QString::number(watch.longest)));

        // The server is back: the same user action as for a local port.
        rig.server = std::make_unique<Ser2NetProcess>(rig.sim.portPath());
        QVERIFY2(rig.server->startError().isEmpty(), qPrintable(rig.server->startError()));
        form.Comm.setDeviceName(rig.server->telnetName());
        QTest::mouseClick(form.Com_ind, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected, 15000);
    }

    // No server, or one that never answers: the reason within the bound,
    // the window responsive all the while.
    void refusedOrSilent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("boundMs");
        QTest::newRow("refused") << "refused" << QString::fromUtf8("serwer odmówił połączenia") << 1000;
        QTest::newRow("silent rfc2217")
            << "silent" << QString::fromUtf8("brak odpowiedzi serwera w ciągu 3 s") << 4000;
    }
    void refusedOrSilent()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QFETCH(int, boundMs);
        SilentListener silent;
        QString port;
        if (kind == QLatin1String("refused"))
            port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(Ser2NetProcess::freePort());
        else
            port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.port());
        WindowEnv env;
        MessageAnswerer answers;
        LoopWatch watch;
        QElapsedTimer t;
        t.start();
        TForm1 form(env.settings, {}, port);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.StatusPanels[0]->toolTip().contains(words), boundMs + 2000);
        QVERIFY2(t.elapsed() < boundMs + 1500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!form.Comm.Enabled());
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanels[0]->text(), port + QStringLiteral(" closed"), 1000);
        QCOMPARE(form.Com_ind->fill(), Gray);
        QVERIFY(!form.Engine.Conn.Connected);
        QVERIFY2(watch.longest < 300, qPrintable(QString::number(watch.longest)));
    }

    // A raw port to a silent server has no handshake to miss: the engine's
    // reply timeouts show the link down as on a silent serial line.
    void silentRawServer()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        SilentListener silent;
        const QString port = QStringLiteral("socket://127.0.0.1:%1").arg(silent.port());
        WindowEnv env;
        LoopWatch watch;
        TForm1 form(env.settings, {}, port);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanels[0]->text(), port + QStringLiteral(" open"), 3000);
        QTest::qWait(4500);
        QVERIFY(form.Comm.Enabled());
        QVERIFY(!form.Engine.Conn.Connected);
        QVERIFY2(watch.longest < 300, qPrintable(QString::number(watch.longest)));
    }
};

KVR_E2E_MAIN(TestNetworkSim)

#include "tst_network_sim.moc"
