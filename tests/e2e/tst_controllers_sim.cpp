// KVRsoft in a real window when the cable goes from one controller to
// another: the user is told at once which controller is on the line and where
// the loaded configuration came from, nothing is written into another
// controller unless chosen knowingly, and every way the port closes shows
// the panel as not connected.
#include "app/mainwindow.h"
#include "app/portdialog.h"
#include "config/datafile.h"
#include "config/memorymap.h"
#include "messageanswerer.h"
#include "simrelay.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace
{
const QColor LampGray(0x80, 0x80, 0x80);
const QString NotConnected = QString::fromUtf8("Brak połączenia");

// The written range up to the sync flags, which the controller changes itself.
QByteArray settingsPart(const MemoryImage& image, int from)
{
    return QByteArray(reinterpret_cast<const char*>(image.data() + from), Mem::SyncFlags - from);
}

// The window on the relay's line, its boxes answered by choose().
struct RelayRig {
    SimRelay relay;
    WindowEnv env;
    MessageAnswerer answers;
    std::unique_ptr<TForm1> form;

    explicit RelayRig(const QList<QStringList>& sims)
        : relay(sims)
    {
    }
    bool show()
    {
        if (relay.linePath().isEmpty())
            return false;
        form = std::make_unique<TForm1>(env.settings, QStringList(), relay.linePath());
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // Index of the first answered box from `from` on whose text contains part; -1 if none.
    int answered(const QString& part, int from = 0) const { return answers.answered(part, from); }
};
} // namespace

class TestControllersSim : public QObject
{
    Q_OBJECT

private slots:
    // The cable moves from A (SN 111), whose configuration was read, to B
    // (SN 222), whose PC link is still up: the user is told within one status
    // cycle, the write asks naming both and writes nothing by default, and a
    // knowing write puts A's configuration into B whole.
    void anotherControllerIsNamedAndWrittenOnlyKnowingly()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        RelayRig rig({ { QStringLiteral("--serial"), QStringLiteral("111") },
            { QStringLiteral("--serial"), QStringLiteral("222"), QStringLiteral("--link-timeout"),
                QStringLiteral("600") } });
        QVERIFY2(rig.relay.startError().isEmpty(), qPrintable(rig.relay.startError()));
        // A's configuration differs from B's where the pages show it.
        QVERIFY(rig.relay.sim(0).poke(Mem::OutputTimers, QByteArray::fromHex("0b0c0d0e0f101112")));
        bool readIt = false;
        bool writeIt = false;
        QList<bool> writeDefaultsToNo;
        rig.answers.choose = [&](QMessageBox* box) -> QAbstractButton* {
            if (box->text().contains(QString::fromUtf8("Odczytać dane?")))
                return box->button(readIt ? QMessageBox::Yes : QMessageBox::No);
            if (box->text().contains(QString::fromUtf8("Podłączono inny kontroler"))
                && !box->text().contains(QString::fromUtf8("Zapisać")))
                box->grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_other_controller.png"));
            if (box->text().contains(QString::fromUtf8("Zapisać konfigurację kontrolera"))) {
                box->grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_write_other.png"));
                writeDefaultsToNo << (box->standardButton(box->defaultButton()) == QMessageBox::No);
                return writeIt ? box->button(QMessageBox::Yes) : box->defaultButton();
            }
            return box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
        };

        // B first: its read offer names it; declined, its link stays up.
        rig.relay.connectTo(1);
        QVERIFY(rig.show());
        TForm1& form = *rig.form;
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(QString::fromUtf8("Odczytać dane?")) >= 0, 15000);
        QVERIFY2(rig.answers.texts.last().contains(QStringLiteral("SN 222")),
            qPrintable(rig.answers.texts.last()));

        // A: logged in and read.
        readIt = true;
        int seen = int(rig.answers.texts.size());
        rig.relay.connectTo(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(QStringLiteral("SN 111"), seen) >= 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 30000);
        QCOMPARE(form.Memory.cfg(Mem::OutputTimers), uint8_t(0x0b));

        // Back to B, whose link is still up: no login, and yet the user is
        // told at once, naming both.
        seen = int(rig.answers.texts.size());
        const QByteArray bBefore = rig.relay.sim(1).dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(bBefore.size(), Mem::ConfigAreaSize);
        QElapsedTimer sinceSwitch;
        sinceSwitch.start();
        rig.relay.connectTo(1);
        const QString notice = QString::fromUtf8(
            "Podłączono inny kontroler: SN 222. Wczytana konfiguracja pochodzi z kontrolera SN 111.");
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(notice, seen) >= 0, 5000);
        QVERIFY2(sinceSwitch.elapsed() < 3000, qPrintable(QString::number(sinceSwitch.elapsed())));
        QCOMPARE(form.Panel13->LabelSN->text(), QStringLiteral("SN:  222"));

        // "Zapis" with the default answers writes nothing into B.
        seen = int(rig.answers.texts.size());
        form.findChild<QAction*>(QStringLiteral("Zapis1"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.answered(
                QString::fromUtf8("Zapisać konfigurację kontrolera SN 111 do kontrolera SN 222?"), seen)
                >= 0,
            5000);
        const int question = rig.answered(QString::fromUtf8("Zapisać konfigurację"), seen);
        QVERIFY(rig.answers.texts[question].contains(notice));
        QCOMPARE(writeDefaultsToNo, QList<bool>({ true }));
        QTest::qWait(1500);
        QCOMPARE(rig.relay.sim(1).dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex(), bBefore.toHex());

        // Chosen knowingly: B gets A's configuration, all of it.
        writeIt = true;
        seen = int(rig.answers.texts.size());
        form.findChild<QAction*>(QStringLiteral("Zapis1"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(QString::fromUtf8("Zapisać konfigurację"), seen) >= 0, 5000);
        const int from = form.Engine.Transfer.WriteStart;
        QTRY_COMPARE_WITH_TIMEOUT(rig.relay.sim(1).dump(from, Mem::SyncFlags - from).toHex(),
            settingsPart(form.Memory.ConfigImage, from).toHex(), 30000);
        QCOMPARE(uint8_t(rig.relay.sim(1).dump(Mem::OutputTimers, 1).at(0)), uint8_t(0x0b));
        // From now on the configuration is B's: another write asks nothing more.
        QTRY_COMPARE_WITH_TIMEOUT(form.Engine.Origin.serial(), 222u, 5000);

        // A data file of A opened while B is on the line: told the same way.
        ControllerIdentity fileOfA = form.Identity;
        fileOfA.serial = 111;
        const QString path = rig.env.dir.filePath(QStringLiteral("a.kvr"));
        QVERIFY(DataFiles::SaveDataFile(
            path, fileOfA, form.Memory.ConfigImage, form.Names, form.Memory.ModuleCopy));
        form.FileDialogHook = [&](bool, const QString&, const QString&) { return path; };
        // Opening waits for no transfer: the write must have ended first.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Engine.TransferInProgress(), 10000);
        seen = int(rig.answers.texts.size());
        form.findChild<QAction*>(QStringLiteral("Otwrz1"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(notice, seen) >= 0, 5000);
    }

    // A controller whose firmware is not supported comes onto the line after
    // a supported one: its message comes first, with no read offer before
    // it, and the panel and the actions show the port closed afterwards.
    void unsupportedFirmwareLeavesNothingLive()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        RelayRig rig({ { QStringLiteral("--serial"), QStringLiteral("111") },
            { QStringLiteral("--serial"), QStringLiteral("333"), QStringLiteral("--firmware"),
                QStringLiteral("1.03 2016-05-20") } });
        QVERIFY2(rig.relay.startError().isEmpty(), qPrintable(rig.relay.startError()));
        rig.answers.choose = &MessageAnswerer::declining;
        QVERIFY(rig.show());
        TForm1& form = *rig.form;
        QTRY_VERIFY_WITH_TIMEOUT(rig.answered(QString::fromUtf8("Odczytać dane?")) >= 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form.TB_WR->isEnabled(), 5000);

        const int seen = int(rig.answers.texts.size());
        rig.relay.connectTo(1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.answers.texts.size() > seen, 15000);
        QVERIFY2(rig.answers.texts[seen].contains(QStringLiteral("v.1.03 2016-05-20")),
            qPrintable(rig.answers.texts[seen]));
        QVERIFY(!form.Comm.Enabled());
        QTest::qWait(1500);
        QCOMPARE(rig.answers.texts.size(), seen + 1); // no read offer after it either
        QCOMPARE(form.Panel13->Label_conn->text(), NotConnected);
        for (QToolButton* b : { form.TB_RD, form.TB_WR, form.TB_br })
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QCOMPARE(form.Panel13->We_1->fill(), LampGray);
        QCOMPARE(form.Panel13->outs[0]->fill(), LampGray);
    }

    // Every way the port closes during a read brings the panel, the actions
    // and the progress bar to not connected at once.
    void everyClosingShowsNotConnected_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("indicator") << QStringLiteral("indicator");
        QTest::newRow("port dialog") << QStringLiteral("dialog");
        QTest::newRow("hang-up") << QStringLiteral("hangup");
    }
    void everyClosingShowsNotConnected()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        QFETCH(QString, how);
        // Paced at the line's rate, so the read is still running when the port closes.
        SimProcess sim({ QStringLiteral("--baud"), QStringLiteral("4800") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        WindowEnv env;
        MessageAnswerer answers;
        answers.choose = &MessageAnswerer::declining;
        TForm1 form(env.settings, {}, sim.portPath());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(!answers.texts.isEmpty(), 15000); // read offer, declined
        QTRY_VERIFY_WITH_TIMEOUT(form.TB_RD->isEnabled(), 5000);
        form.TB_RDClick();
        QTRY_VERIFY_WITH_TIMEOUT(form.PgBar1->value() > Mem::ConfigAreaStart, 10000);

        bool checkedInDialog = false;
        const auto notConnectedNow = [&] {
            return form.Panel13->Label_conn->text() == NotConnected && !form.TB_RD->isEnabled()
                && !form.TB_WR->isEnabled() && !form.TB_br->isEnabled() && !form.Engine.Conn.Connected
                && form.PgBar1->value() == form.PgBar1->minimum()
                && form.Panel13->outs[0]->fill() == LampGray;
        };
        if (how == QLatin1String("indicator")) {
            QTest::mouseClick(form.Com_ind, Qt::LeftButton);
        } else if (how == QLatin1String("dialog")) {
            QTimer::singleShot(300, &form, [&] {
                checkedInDialog = notConnectedNow();
                form.FormComm->reject();
            });
            form.TB_RS232Click();
            QVERIFY(checkedInDialog);
            return;
        } else {
            QCOMPARE(sim.command(QStringLiteral("fault hangup")), QStringLiteral("OK"));
            QTRY_VERIFY_WITH_TIMEOUT(!form.Comm.Enabled(), 2000);
        }
        QVERIFY(!form.Comm.Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(notConnectedNow(), 300);
    }
};

KVR_E2E_MAIN(TestControllersSim)

#include "tst_controllers_sim.moc"
