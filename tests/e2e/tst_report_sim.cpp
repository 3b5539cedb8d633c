// "Changes to be written" in a real window against the simulated controller:
// after edits on two pages it lists exactly those edits, and after the
// write it is empty.
#include "app/mainwindow.h"
#include "app/reportcommands.h"
#include "config/settings.h"
#include "editors/inputspage.h"
#include "editors/outputspage.h"
#include "simprocess.h"
#include "simwindow.h"
#include "windowenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestReportSim : public QObject
{
    Q_OBJECT

private slots:
    void changesToBeWrittenFollowTheEdits()
    {
        // The test runs only on the X11 platform plugin, because it needs an exposed window and a
        // grab of the whole screen.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        SimProcess sim;
        // An empty port path means the simulator did not start, and its start error becomes the
        // failure message.
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        // The siren serial area is poked before the window connects, so the configuration the
        // window reads already holds it.
        QVERIFY(sim.poke(Mem::SirenSerials, QByteArray::fromHex("003E900F")));
        WindowEnv env;
        Settings& settings = env.settings;
        TForm1 form(settings, QStringList {}, sim.portPath());
        // Every question is answered Yes, so the read offered after connecting goes ahead with no
        // person present.
        form.MessageHook = [](const QString&, MsgKind, MsgButtons, bool) { return MsgAnswer::Yes; };
        form.resize(1100, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Edits count only once the line is up and the configuration has been read, which is
        // allowed up to 40 s.
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected && form.Engine.Transfer.DataLoaded, 40000);

        // Page 1: OUT2 becomes NC.
        auto* outs = qobject_cast<OutputsPage*>(form.page("TS_OUTS"));
        QVERIFY(outs);
        form.PageControl1->setCurrentWidget(outs);
        // The grid gets focus before its cell is chosen, so the key click below goes to the grid's
        // own key handling.
        outs->SG_OUTS->setFocus();
        outs->SG_OUTS->setCurrentCell(2, 2);
        QTest::keyClick(outs->SG_OUTS, Qt::Key_C);
        // Page 2: siren 1 gets presence supervision.
        auto* syg = qobject_cast<InputsPage*>(form.page("TS_SYG"));
        QVERIFY(syg);
        form.PageControl1->setCurrentWidget(syg);
        syg->SG_syg->setFocus();
        syg->SG_syg->setCurrentCell(6, 1);
        QTest::keyClick(syg->SG_syg, Qt::Key_Space);

        QAction* menu = form.findChild<QAction*>(QStringLiteral("Zmiany1"));
        QVERIFY(menu);
        // trigger() runs the action at once, so the dialog can be taken from the form's report
        // object on the next line.
        menu->trigger();
        ChangesDialog* d = form.Reports->ChangesWindow;
        QVERIFY(d);
        const QStringList expected { "OUT2: NO/NC NO → NC", "Sygnalizator nr 1: Kontr. obecn. nie → tak" };
        // Exactly two lines are expected, in page order, so any other change that was marked would
        // fail here.
        QCOMPARE(d->lines(), expected);
        QTest::qWait(300);
        // Window 0 grabs the whole screen, so the changes dialog, which is a separate window,
        // appears in the picture.
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(TEST_BUILD_DIR "/kvrsoft_changes.png"));

        // Choosing the first line brings its cell back to front.
        emit d->LB_changes->itemActivated(d->LB_changes->item(0));
        QCOMPARE(form.PageControl1->currentWidget(), outs);
        QCOMPARE(outs->SG_OUTS->currentCol(), 2);
        QCOMPARE(outs->SG_OUTS->currentRow(), 2);

        form.TB_WRClick();
        // The list empties only once the write has finished, which is allowed up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(d->lines().isEmpty(), 20000);
        // Both edited bytes are read back from the simulator, proving the edits reached the
        // controller and were not only marked.
        QCOMPARE(sim.dump(Mem::ContactTypes + 1, 1).toHex(), QByteArray("01"));
        QCOMPARE(sim.dump(Mem::SirenSupervision, 1).toHex(), QByteArray("01"));
    }
};

KVR_E2E_MAIN(TestReportSim)
#include "tst_report_sim.moc"
