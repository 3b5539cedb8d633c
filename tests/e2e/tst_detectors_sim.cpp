// An installer enrolls a detector by hand against the simulated controller:
// serial, model and output typed and chosen with the keyboard on the
// "Czujki" page, written, and the controller then acts on the detector.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "editors/assignmentmenu.h"
#include "editors/detectorspage.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "simwindow.h"
#include "windowenv.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QColor OutputOn(0xFF, 0x80, 0x00);

// A key to whatever has the keyboard now: the open menu, the cell editor or the grid.
void key(int k, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), modifiers);
    // An editor closes and a menu opens on the next turn of the event loop.
    QTest::qWait(20);
}
void keys(const QString& text)
{
    for (QChar c : text)
        key(c.unicode());
}
} // namespace

class TestDetectorsSim : public QObject
{
    Q_OBJECT

private slots:
    void enrollByHandWriteAndTrigger()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        // A plausible installation: five detectors in slots 1..5.
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        WindowEnv env;
        Settings& settings = env.settings;

        MessageAnswerer answers; // "Odczytać dane?" is answered Yes
        TForm1 form(settings, {}, sim.portPath());
        form.resize(1100, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 30000);
        // The keyboard belongs to the window again once the read offer is answered.
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
        const QByteArray before = sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(before.size(), Mem::ConfigAreaSize);

        auto* page = qobject_cast<DetectorsPage*>(form.page("TS_czujki"));
        QVERIFY(page);
        form.PageControl1->setCurrentWidget(page);
        GridView* grid = page->SG_CZ;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        // Just read: the detectors show, nothing is marked as changed.
        QCOMPARE(grid->model()->index(1, 2).data().toString(), QStringLiteral("3300121"));
        for (int row = 1; row <= Mem::DetectorCount; ++row)
            for (int col = 1; col <= 5; ++col)
                QVERIFY(!grid->model()->index(row, col).data(GridModel::ChangedRole).toBool());
        const int row = 6;
        grid->setCurrentCell(2, row);

        // Serial, Return, on to the model, Return, on to the output.
        keys(QStringLiteral("3300999"));
        key(Qt::Key_Return);
        key(Qt::Key_Right);
        keys(QStringLiteral("2"));
        key(Qt::Key_Return);
        key(Qt::Key_Right);
        QCOMPARE(grid->currentCol(), 4);
        // The menu key opens the assignment menu; BRAK, OUT1 .. OUT 8, into it, ON.
        key(Qt::Key_Menu);
        QTRY_VERIFY(page->PopupMenu1->isVisible());
        for (int i = 0; i < 9; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QTRY_VERIFY(!page->PopupMenu1->isVisible());
        QCOMPARE(grid->model()->index(row, 4).data().toString(), QString::fromUtf8("OUT8, Zał."));
        QCOMPARE(grid->model()->index(row, 3).data().toString(), QStringLiteral("2: DLN-210 (PIR)"));
        QCOMPARE(grid->model()->index(row, 2).data().toString(), QStringLiteral("3300999"));
        QTest::qWait(200);
        const QString shot = QStringLiteral(TEST_BUILD_DIR "/kvrsoft_detectors.png");
        QVERIFY(form.grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));

        // "Zapis" from the keyboard; the controller then holds exactly these
        // bytes, plus the flag that tells it to synchronise detector 6.
        key(Qt::Key_Z, Qt::ControlModifier);
        const int slot = row - 1;
        const int serialAt = Mem::DetectorSerials + 4 * slot;
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memory.Differs(serialAt, 4)
                && !form.Memory.Differs(Mem::DetectorModels + slot, 1)
                && !form.Memory.Differs(Mem::DetectorActions + slot, 1)
                && !form.Memory.Differs(Mem::SyncFlags, Mem::SyncFlagsSize),
            15000);
        const QByteArray after = sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(after.size(), Mem::ConfigAreaSize);
        QMap<int, int> changed;
        for (int i = 0; i < Mem::ConfigAreaSize; ++i)
            if (after[i] != before[i])
                changed.insert(Mem::ConfigAreaStart + i, uint8_t(after[i]));
        const QMap<int, int> expected { { serialAt + 1, 0x32 }, { serialAt + 2, 0x5E },
            { serialAt + 3, 0x87 }, { Mem::DetectorModels + slot, 2 }, { Mem::DetectorActions + slot, 0xE1 },
            { Mem::SyncFlags + 4 * KindDetector + 3, 1 << slot } };
        QCOMPARE(changed, expected);

        // The PIR sees movement: output 8 switches on.
        QVERIFY(form.Panel13->outs[7]->fill() != OutputOn);
        QVERIFY(sim.command(QStringLiteral("trigger %1 2").arg(row)).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->outs[7]->fill(), OutputOn, 5000);
    }
};

KVR_E2E_MAIN(TestDetectorsSim)

#include "tst_detectors_sim.moc"
