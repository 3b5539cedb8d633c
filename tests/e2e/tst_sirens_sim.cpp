// The inputs and sirens page in a real window against the simulated
// controller: a siren is deleted in the controller, siren settings are
// written back, and a deletion that gets no answer claims nothing.
#include "app/mainwindow.h"
#include "app/progressdialog.h"
#include "config/settings.h"
#include "editors/inputspage.h"
#include "simprocess.h"
#include "simwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{
constexpr uint32_t FirstSiren = 4100111;
constexpr uint32_t SecondSiren = 4100222;

// kvrsim with two sirens (IN1, 30 s), KVRsoft connected to it with the
// configuration read and the sirens page in front.
struct Session {
    SimProcess sim;
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<TForm1> form;
    InputsPage* page = nullptr;

    bool start()
    {
        if (sim.portPath().isEmpty()) {
            qWarning("%s", qPrintable(sim.startError()));
            return false;
        }
        if (!sim.poke(Mem::SirenSerials, SerialBytes(FirstSiren) + SerialBytes(SecondSiren))
            || !sim.poke(Mem::SirenInputs, QByteArray::fromHex("0101"))
            || !sim.poke(Mem::SirenTimes, QByteArray::fromHex("001e001e"))) {
            qWarning("kvrsim refused the sirens");
            return false;
        }
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
        form = std::make_unique<TForm1>(*settings, QStringList {}, sim.portPath());
        // A person answering Yes: to the read offer and to the deletion.
        form->MessageHook = [](const QString&, MsgKind, MsgButtons, bool) { return MsgAnswer::Yes; };
        form->resize(1100, 760);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get())) {
            qWarning("window not shown");
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (!(form->Engine.Conn.Connected && form->Engine.Transfer.DataLoaded) && t.elapsed() < 40000)
            QTest::qWait(50);
        page = qobject_cast<InputsPage*>(form->page("TS_SYG"));
        if (!page || !form->Engine.Transfer.DataLoaded) {
            qWarning("not connected and read: %s", qPrintable(form->Comm.LastError()));
            return false;
        }
        form->PageControl1->setCurrentWidget(page);
        return true;
    }

    QModelIndex cell(int col, int row) const { return page->SG_syg->model()->index(row, col); }
    bool changed(int col, int row) const
    {
        return cell(col, row).data(Qt::BackgroundRole).value<QBrush>().color() == GridColors::Changed;
    }
    bool editable(int col, int row) const
    {
        return page->SG_syg->model()->flags(cell(col, row)) & Qt::ItemIsEditable;
    }
    uint32_t moduleSerial(int slot) const
    {
        return ReadSerial(form->Memory.ModuleCopy, Mem::SirenSerials + 4 * slot);
    }

    // Clicks "Usuń sygnalizator" for siren row; returns once the progress
    // dialog has closed. seenOpen tells whether it was up, shownFor how long.
    void deleteSiren(int row, bool& seenOpen, qint64& shownFor, const QString& shot = QString())
    {
        page->SG_syg->setCurrentCell(2, row);
        QVERIFY(page->BB_usyg->isEnabled());
        seenOpen = false;
        QElapsedTimer shown;
        QTimer probe;
        probe.setInterval(100);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!form->Form_Delay->isVisible() || seenOpen)
                return;
            seenOpen = true;
            shown.start();
            QCOMPARE(form->Form_Delay->windowTitle(), QStringLiteral("Usuwanie"));
            QVERIFY(!page->BB_usyg->isEnabled());
            if (!shot.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        });
        probe.start();
        // The click runs the modal dialog in a nested event loop.
        QTimer::singleShot(0, page->BB_usyg, &QPushButton::click);
        QTRY_VERIFY_WITH_TIMEOUT(seenOpen, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->Form_Delay->isVisible(), 40000);
        shownFor = shown.elapsed();
    }
};
} // namespace

class TestSirensSim : public QObject
{
    Q_OBJECT

private slots:
    void deleteAndEditSirens()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        Session s;
        QVERIFY(s.start());
        QCOMPARE(s.cell(2, 2).data().toString(), QStringLiteral("4100222"));
        QVERIFY(!s.editable(2, 2));
        QCOMPARE(s.moduleSerial(1), SecondSiren);

        bool seenOpen = false;
        qint64 shownFor = 0;
        s.deleteSiren(2, seenOpen, shownFor, QStringLiteral(TEST_BUILD_DIR "/kvrsoft_sirens_deleting.png"));
        QVERIFY(seenOpen);
        QCOMPARE(s.sim.dump(Mem::SirenSerials + 4, 4).toHex(), QByteArray("00000000"));
        QCOMPARE(s.moduleSerial(1), 0u);
        QVERIFY(!s.changed(2, 2));
        QVERIFY(s.editable(2, 2));
        QCOMPARE(s.cell(2, 2).data().toString(), QString());
        // The first siren is still there, in both.
        QCOMPARE(s.moduleSerial(0), FirstSiren);
        QCOMPARE(ReadSerial(s.form->Memory.ConfigImage, Mem::SirenSerials), FirstSiren);
        QCOMPARE(s.sim.dump(Mem::SirenSerials, 4), SerialBytes(FirstSiren));

        // Siren 1: 1 min. 35 sek. typed (stored as 100 s), and IN2 added.
        GridView* g = s.page->SG_syg;
        g->setFocus();
        g->setCurrentCell(5, 1);
        QTest::keyClick(g, Qt::Key_1);
        QVERIFY(g->inplaceEditor());
        QTest::keyClicks(g->inplaceEditor(), QStringLiteral("35"));
        QTest::keyClick(g->inplaceEditor(), Qt::Key_Return);
        g->setCurrentCell(4, 1);
        QTest::keyClick(g, Qt::Key_Space);
        QCOMPARE(s.cell(5, 1).data().toString(), QStringLiteral("1 min. 40 sek."));
        QVERIFY(s.changed(5, 1));
        QVERIFY(s.changed(4, 1));
        QTest::qWait(300);
        QVERIFY(s.form->grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_sirens.png")));

        s.form->TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->Memory.Differs(Mem::SirenTimes, 2), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->Memory.Differs(Mem::SirenInputs, 1), 5000);
        QCOMPARE(s.sim.dump(Mem::SirenTimes, 2).toHex(), QByteArray("0128"));
        QCOMPARE(s.sim.dump(Mem::SirenInputs, 2).toHex(), QByteArray("0301"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.changed(5, 1), 2000);
    }

    void deletionWithoutAnswer()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        Session s;
        QVERIFY(s.start());
        // From now on the controller's replies are lost on the line.
        QVERIFY(s.sim.command(QStringLiteral("fault drop 1")).startsWith(QStringLiteral("OK")));
        bool seenOpen = false;
        qint64 shownFor = 0;
        s.deleteSiren(2, seenOpen, shownFor);
        QVERIFY(seenOpen);
        // The dialog ran to its own maximum of about ten seconds.
        QVERIFY2(shownFor > 8000, qPrintable(QString::number(shownFor)));
        QCOMPARE(s.moduleSerial(1), SecondSiren);
        QCOMPARE(ReadSerial(s.form->Memory.ConfigImage, Mem::SirenSerials + 4), 0u);
        QVERIFY(s.changed(2, 2));
        QVERIFY(!s.editable(2, 2));
        QVERIFY(!s.page->BB_usyg->isEnabled());
        s.form->Update_();
        QVERIFY(!s.page->BB_usyg->isEnabled());
        QVERIFY(s.changed(2, 2));
    }
};

KVR_E2E_MAIN(TestSirensSim)

#include "tst_sirens_sim.moc"
