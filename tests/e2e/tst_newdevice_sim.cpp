// Enrolling a detector in a real window against the simulated controller:
// Ctrl+D opens the wizard, the detector transmits twice, the user picks a
// slot and a name, and the next write puts it into the controller.
#include "app/mainwindow.h"
#include "config/datafilecommands.h"
#include "config/settings.h"
#include "enroll/newdevicedialog.h"
#include "simwindow.h"
#include "status/lamp.h"
#include "status/statuspanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class TestNewDeviceSim : public QObject
{
    Q_OBJECT

private slots:
    void enrollDetector()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        SimWindowSetup setup;
        SimProcess& sim = setup.sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        Settings& settings = setup.settings;

        TForm1 form(settings, {});
        QStringList questions;
        form.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            questions << text;
            return MsgAnswer::Yes; // read the configuration
        };
        form.resize(1100, 760);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(form.TB_add->isEnabled(), 5000);

        TFormNewDev* wizard = form.FormNewDev;
        // As a person would, again if the keys went nowhere: another test's
        // window on the same display may hold the focus, or a command may
        // still be queued for a moment.
        for (int tries = 0; !wizard->isVisible() && tries < 20; ++tries) {
            form.activateWindow();
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&form, 500);
            QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
            QTest::qWait(150);
        }
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->step, 1);
        // Listening: command 09 is in progress at the controller.
        QTRY_VERIFY_WITH_TIMEOUT(IsSingle(form.Engine.ActiveCommand, Cmd::Listen), 5000);
        QVERIFY(wizard->grab().save(QStringLiteral(TEST_BUILD_DIR "/newdevice_wizard_listening.png")));

        constexpr uint32_t Serial = 654321;
        const QString report = QStringLiteral("report 3 1 %1 2").arg(Serial);
        QVERIFY(sim.command(report).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(int(wizard->step), 2, 5000);
        QCOMPARE(wizard->Edit_SN->text(), QString::number(Serial));
        QVERIFY(sim.command(report).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(int(wizard->step), 4, 8000);
        QCOMPARE(wizard->Label_cmd->text(), QString::fromUtf8("Urządzenie wczytano!"));
        QVERIFY(wizard->BitBtn_ok->isVisible());
        QVERIFY(wizard->CB_nr->count() > 0);

        // The user picks the last free slot and types a name.
        wizard->CB_nr->setCurrentIndex(wizard->CB_nr->count() - 1);
        const int slot = wizard->CB_nr->currentText().toInt() - 1;
        wizard->Edit_Name->setFocus();
        wizard->Edit_Name->selectAll();
        QTest::keyClicks(wizard->Edit_Name, QStringLiteral("Gara"));
        QTest::sendKeyEvent(QTest::Click, wizard->Edit_Name, Qt::Key_unknown, QString::fromUtf8("ż"), {});
        QTest::qWait(200);
        const QString shot = QStringLiteral(TEST_BUILD_DIR "/newdevice_wizard.png");
        QVERIFY(wizard->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));

        QTest::mouseClick(wizard->BitBtn_ok, Qt::LeftButton);
        QVERIFY(!wizard->isVisible());
        const int serialAddress = Mem::DetectorSerials + 4 * slot;
        QCOMPARE(ReadSerial(form.Memory.ConfigImage, serialAddress), Serial);

        // Status polling has resumed: the live state follows the controller.
        QVERIFY(sim.command(QStringLiteral("input 1 on")).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->We_1->fill(), QColor(0xFF, 0, 0), 5000);

        NamesStore saved;
        saved.LoadNamesFile(DataFileCommands::NamesFilePath(settings.DataFolder()));
        QCOMPARE(saved.NameText(KindDetector, Serial), QString::fromUtf8("Garaż"));

        form.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memory.Differs(serialAddress, 4), 15000);
        const QByteArray serial = sim.dump(serialAddress, 4);
        QCOMPARE(serial.toHex(), QByteArray("0009fbf1"));
        QCOMPARE(sim.dump(Mem::DetectorModels + slot, 1).toHex(), QByteArray("02"));
        QCOMPARE(sim.dump(Mem::DetectorSupervision + slot, 1).toHex(), QByteArray("01"));
        QCOMPARE(questions.size(), 1);
    }
};

KVR_E2E_MAIN(TestNewDeviceSim)

#include "tst_newdevice_sim.moc"
