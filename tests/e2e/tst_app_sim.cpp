// KVRsoft in a real window against the simulated controller: it connects on
// its own, logs in, offers to read, reads the whole configuration, shows the
// live state and writes a change back.
#include "app/mainwindow.h"
#include "app/portdialog.h"
#include "config/settings.h"
#include "messageanswerer.h"
#include "simprocess.h"
#include "simwindow.h"
#include "windowenv.h"
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "status/testpage.h"
#include "status/tracememo.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace
{
// kvrsim and KVRsoft's window on its line, with settings and a data folder
// of their own.
struct WindowOnSim {
    SimProcess sim;
    WindowEnv env;
    MessageAnswerer answers;
    std::unique_ptr<TForm1> form;

    explicit WindowOnSim(const QStringList& arguments = {})
        : sim(arguments)
    {
    }
    // Shows the window (its command line as given); false when kvrsim did
    // not start or nothing showed.
    bool show(const QStringList& formArguments = {})
    {
        if (sim.portPath().isEmpty())
            return false;
        form = std::make_unique<TForm1>(env.settings, formArguments, sim.portPath());
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
};
} // namespace

class TestAppSim : public QObject
{
    Q_OBJECT

private slots:
    void connectReadShowWrite()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        QTranslator qtTexts;
        QVERIFY(
            qtTexts.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&qtTexts);

        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), sim.portPath());

        MessageAnswerer answers;
        TForm1 form(settings, {});
        form.resize(1100, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("KVR soft"));

        // The first idle opens the port; login and identification follow.
        QTRY_VERIFY2_WITH_TIMEOUT(
            form.Comm.Enabled(), qPrintable(form.Comm.LastError() + " " + form.Comm.DeviceName()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!answers.texts.isEmpty(), 10000);
        QVERIFY2(
            answers.texts[0].endsWith(QString::fromUtf8("Odczytać dane?")), qPrintable(answers.texts[0]));
        QVERIFY(answers.texts[0].contains(QStringLiteral("KVR-210 v.1.02 2016-05-20")));
        QCOMPARE(answers.defaults[0], QStringLiteral("Tak"));

        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 30000);
        const QByteArray controller = sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(controller.size(), Mem::ConfigAreaSize);
        const QByteArray module(
            reinterpret_cast<const char*>(form.Memory.ModuleCopy.data() + Mem::ConfigAreaStart),
            Mem::ConfigAreaSize);
        QCOMPARE(module.toHex(), controller.toHex());

        QCOMPARE(form.Panel13->Label_conn->text(), QString::fromUtf8("Połączono"));
        QCOMPARE(form.Panel13->LabelSN->text(), QStringLiteral("SN:  123456"));
        QCOMPARE(form.Panel13->LabelVer->text(), QStringLiteral("KVR: v1.02 2016-05-20"));
        QVERIFY(form.TB_RD->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(
            form.StatusPanels[0]->text(), sim.portPath() + QStringLiteral(" open"), 2000);

        // Live state follows the controller.
        QVERIFY(sim.command(QStringLiteral("input 1 on")).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(form.Panel13->We_1->fill(), QColor(0xFF, 0, 0), 5000);

        // A changed output time goes back to the controller, and only it.
        const int addr = Mem::OutputTimers + 1;
        form.Memory.cfg(addr) = uint8_t(form.Memory.cfg(addr) == 30 ? 31 : 30);
        const uint8_t wanted = form.Memory.cfg(addr);
        form.TB_WRClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Memory.Differs(addr, 1), 10000);
        QCOMPARE(uint8_t(sim.dump(addr, 1).at(0)), wanted);

        QTest::qWait(300);
        const QString shot = QStringLiteral(TEST_BUILD_DIR "/kvrsoft_e2e.png");
        QVERIFY(form.grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

    void unsupportedFirmwareClosesThePort()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        WindowOnSim rig({ QStringLiteral("--firmware"), QStringLiteral("1.03 2016-05-20") });
        QVERIFY2(rig.show(), qPrintable(rig.sim.startError()));
        TForm1& form = *rig.form;
        const SimProcess& sim = rig.sim;
        const MessageAnswerer& answers = rig.answers;
        QTRY_VERIFY_WITH_TIMEOUT(!answers.texts.isEmpty(), 15000);
        QCOMPARE(answers.texts[0],
            QString::fromUtf8("\nPołączono z kontrolerem: KVR-210 v.1.03 2016-05-20\n\nProgram nie obsługuje "
                              "tej wersji. "));
        QVERIFY(!form.Comm.Enabled());
        QVERIFY(!form.Engine.Conn.Connected);
        QTRY_COMPARE_WITH_TIMEOUT(form.Com_ind->fill(), QColor(0x80, 0x80, 0x80), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(
            form.StatusPanels[0]->text(), sim.portPath() + QStringLiteral(" closed"), 2000);
        QCOMPARE(form.Panel13->LabelSN->text(), QStringLiteral("SN:  123456"));
    }

    // The line goes away while connected: within a second the port shows
    // closed with the reason, and it opens again after "re-plugging", once
    // through the port dialog and once through the indicator.
    void hangupShowsThePortClosed()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        WindowOnSim rig;
        // Service mode: the trace line of the hang-up is on the test page.
        QVERIFY2(rig.show({ QStringLiteral("/qdkm") }), qPrintable(rig.sim.startError()));
        TForm1& form = *rig.form;
        SimProcess& sim = rig.sim;
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected, 15000);

        for (const bool byDialog : { true, false }) {
            const QString path = form.Comm.DeviceName();
            QElapsedTimer t;
            t.start();
            QCOMPARE(sim.command(QStringLiteral("fault hangup")), QStringLiteral("OK"));
            QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanels[0]->text(), path + QStringLiteral(" closed"), 1000);
            QVERIFY(t.elapsed() < 1000);
            QCOMPARE(form.Com_ind->fill(), QColor(0x80, 0x80, 0x80));
            QVERIFY(form.StatusPanels[0]->toolTip().contains(QString::fromUtf8("odłączone")));
            QVERIFY(form.TS_testy->Memo1->toPlainText().contains(form.Comm.LastError()));
            if (byDialog)
                QVERIFY(form.grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_hangup.png")));

            const QString back = sim.command(QStringLiteral("fault none"));
            QVERIFY2(back.startsWith(QLatin1String("OK PORT ")), qPrintable(back));
            const QString again = back.mid(8);
            if (byDialog) {
                // The user types the port again in the dialog and presses Enter,
                // as the dialog applies its own text when it closes.
                QTimer::singleShot(300, &form, [&] {
                    QLineEdit* edit = form.FormComm->CCB1->lineEdit();
                    edit->setFocus();
                    edit->setText(again);
                    QTest::keyClick(edit, Qt::Key_Return);
                    if (form.FormComm->isVisible())
                        QTest::mouseClick(form.FormComm->Button1, Qt::LeftButton);
                });
                form.TB_RS232Click();
            } else {
                form.Comm.setDeviceName(again);
                QTest::mouseClick(form.Com_ind, Qt::LeftButton);
            }
            QVERIFY2(form.Comm.Enabled(), qPrintable(form.Comm.LastError()));
            QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanels[0]->text(), again + QStringLiteral(" open"), 2000);
            QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected, 15000);
        }
    }
};

KVR_E2E_MAIN(TestAppSim)

#include "tst_app_sim.moc"
