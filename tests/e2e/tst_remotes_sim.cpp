// The remotes page in a real window against the simulated controller: a
// remote entered and two outputs given to one of its keys through the page,
// written, and the key pressed on the controller switches both outputs.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "editors/assignmentmenu.h"
#include "editors/remotespage.h"
#include "simprocess.h"
#include "simwindow.h"
#include "windowenv.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestRemotesSim : public QObject
{
    Q_OBJECT

private slots:
    // Covers the whole path for one remote: the simulator's port is opened in a window, the read
    // is accepted, a serial and two output actions are entered through the page, the image is
    // written, and a key press on the simulator has to show up on the live output lamps.
    void keyDrivesTwoOutputs()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        WindowEnv env;
        Settings& settings = env.settings;

        // The read offer after the login is taken.
        QTimer yes;
        // Polls every 50 ms for a modal QMessageBox and clicks its Yes button. The timer starts
        // before the form exists so that the read offer shown during login is answered, and it
        // keeps running, so any later box with Yes is answered Yes too.
        connect(&yes, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (QAbstractButton* b = box->button(QMessageBox::Yes))
                    b->click();
        });
        yes.start(50);

        TForm1 form(settings, {}, sim.portPath());
        form.resize(1100, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 30000);

        auto* page = qobject_cast<RemotesPage*>(form.page("TS_PLT"));
        QVERIFY(page);
        form.PageControl1->setCurrentWidget(page);
        QTRY_VERIFY(page->isVisible());

        // Remote 3: its serial typed into the grid, then key 2 given OUT4 ON and OUT6 ON.
        const int row = 3;
        page->SG_plt->setFocus();
        // Typing the digit '4' opens the in-place editor with that digit already in it, and the
        // keys that follow append to it: 4 then 455667 gives 4455667, which is checked below in
        // the slot for remote 3 at RemoteSerials + 4 * 2.
        page->SG_plt->setCurrentCell(2, row);
        QTest::keyClick(page->SG_plt, '4');
        QTRY_VERIFY(page->SG_plt->inplaceEditor());
        QTest::keyClicks(page->SG_plt->inplaceEditor(), QStringLiteral("455667"));
        QTest::keyClick(page->SG_plt->inplaceEditor(), Qt::Key_Return);
        QCOMPARE(ReadSerial(form.Memory.ConfigImage, Mem::RemoteSerials + 4 * (row - 1)), 4455667u);
        page->SG_plt->setCurrentCell(5, row);
        // Output indices are zero-based, so 3 and 5 are OUT4 and OUT6; entry [1] of each output's
        // menu row is the ON action, matching MakeAssignment(x, 1).
        for (int output : { 3, 5 }) {
            QVERIFY(page->Button_dodaj->isEnabled());
            page->Button_dodaj->click();
            QTRY_VERIFY(page->PopupMenu1->isVisible());
            page->PopupMenu1->outputEntries[size_t(output)][1]->trigger();
            page->PopupMenu1->close();
        }
        QCOMPARE(page->LB_outs->count(), 2);
        const uint8_t out4On = MakeAssignment(3, 1);
        const uint8_t out6On = MakeAssignment(5, 1);
        // Six bytes per remote and +1 for key 2, so remote 3 gives KeyTable + 12 + 1.
        const int keyTable = Mem::KeyTable + 6 * (row - 1) + 1;
        // The key's own byte holds only the first assignment, OUT4 ON.
        QCOMPARE(form.Memory.cfg(keyTable), out4On);

        QTest::qWait(300);
        const QString shot = QStringLiteral(TEST_BUILD_DIR "/kvrsoft_remotes_e2e.png");
        QVERIFY(form.grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));

        form.TB_WRClick();
        // The write is taken as finished once the whole configuration area matches what the
        // controller holds.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memory.Differs(Mem::ConfigAreaStart, Mem::ConfigAreaSize), 15000);
        QCOMPARE(uint8_t(sim.dump(keyTable, 1).at(0)), out4On);
        // OUT6 ON goes to the assignment pool instead: its first two bytes must be 22 A1, with A1
        // equal to out6On, and every other pool byte must be zero.
        const QByteArray poolBytes = sim.dump(Mem::AssignmentPool, 2 * Mem::PoolEntries);
        QCOMPARE(poolBytes.left(2).toHex(), QByteArray::fromRawData("\x22\xA1", 2).toHex());
        QCOMPARE(poolBytes.count('\0'), 2 * Mem::PoolEntries - 2);
        QCOMPARE(out6On, uint8_t(0xA1));

        // The key on the controller: both outputs change, the others stay.
        const QColor off4 = form.Panel13->outs[3]->fill();
        const QColor off6 = form.Panel13->outs[5]->fill();
        const QColor other = form.Panel13->outs[4]->fill();
        QVERIFY(sim.command(QStringLiteral("press %1 2").arg(row)).startsWith(QStringLiteral("OK")));
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel13->outs[3]->fill() != off4, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Panel13->outs[5]->fill() != off6, 5000);
        QCOMPARE(form.Panel13->outs[4]->fill(), other);
        QCOMPARE(form.Panel13->outs[3]->fill(), form.Panel13->outs[5]->fill());
        QVERIFY(form.grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_remotes_e2e_pressed.png")));
    }
};

KVR_E2E_MAIN(TestRemotesSim)

#include "tst_remotes_sim.moc"
