// The main window without a controller: start-up, the idle handler, the
// housekeeping timer and the factory reset questions.
#include "app/mainwindow.h"
#include "app/portdialog.h"
#include "config/settings.h"
#include "editors/gridmodel.h"
#include "editors/gridview.h"
#include "editors/outputspage.h"
#include "link/frame.h"
#include "messageanswerer.h"
#include "windowenv.h"
#ifndef _WIN32
#include "ptypair.h"
#endif
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "status/wykrpage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

namespace
{
using Env = WindowEnv;

// Gives an empty array when the file cannot be opened, so a comparison with real content then
// fails.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists the object names of the visible tabs, in tab order.
QStringList visibleTabs(TForm1& w)
{
    QStringList out;
    for (int i = 0; i < w.PageControl1->count(); ++i)
        if (w.PageControl1->isTabVisible(i))
            out << w.PageControl1->widget(i)->objectName();
    return out;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void serviceModePages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("writeStart");
        const QStringList normal { "TS_OUTS", "TS_czujki", "TS_PLT", "TS_SYG", "TS_diag", "TS_dziennik" };
        // Only "/qdkm" turns on service mode; any other argument gives the plain pages. Service
        // mode adds three pages and moves Transfer.WriteStart from 0x10D0 down to 0x1060.
        QTest::newRow("plain") << QStringList {} << normal << 0x10D0;
        QTest::newRow("other argument") << QStringList { "/x" } << normal << 0x10D0;
        QTest::newRow("service") << QStringList { "/qdkm" }
                                 << normal + QStringList { "TS_HEX", "TS_testy", "TS_wykr" } << 0x1060;
    }

    void serviceModePages()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, tabs);
        QFETCH(int, writeStart);
        Env env;
        TForm1 w(env.settings, args);
        QCOMPARE(visibleTabs(w), tabs);
        QCOMPARE(int(w.Engine.Transfer.WriteStart), writeStart);
        // tabText counts every tab, hidden ones too.
        QCOMPARE(w.PageControl1->tabText(3), QString::fromUtf8("Wejścia/sygnalizatory"));
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("KVR soft"));
    }

    void idleHandler()
    {
        Env env;
        env.settings.WriteSetting(
            Settings::Key(), QStringLiteral("RS"), QStringLiteral("/nonexistent/ttyKVR"));
        TForm1 w(env.settings, {});
        // The port cannot open, so one idle pass leaves it closed and shows so in the first panel
        // and the grey indicator.
        w.IdleRefresh();
        QVERIFY(!w.Comm.Enabled());
        QCOMPARE(w.StatusPanels[0]->text(), QStringLiteral("/nonexistent/ttyKVR closed"));
        QCOMPARE(w.Com_ind->caption(), QStringLiteral("/nonexistent/ttyKVR"));
        QCOMPARE(w.Com_ind->fill(), QColor(0x80, 0x80, 0x80));
        // The poll timer runs even with the port closed.
        QVERIFY(w.Engine.RW_Timer.isActive());
        // Read, write and break need a connection; adding a device also needs loaded data.
        QVERIFY(!w.TB_RD->isEnabled() && !w.TB_WR->isEnabled() && !w.TB_br->isEnabled());
        QVERIFY(!w.TB_add->isEnabled());

        // The folder "x" need not exist; the title shows the file name without its folder and
        // extension.
        w.Files.CurrentDataFile = env.dir.filePath(QStringLiteral("x/dom.kvr"));
        // Connection is set directly, as no controller is attached.
        w.Engine.Conn.Connected = true;
        w.IdleRefresh();
        QCOMPARE(w.windowTitle(), QStringLiteral("KVR soft: dom"));
        QVERIFY(w.TB_RD->isEnabled() && w.TB_WR->isEnabled() && w.TB_br->isEnabled());
        QVERIFY(!w.TB_add->isEnabled());
        w.Engine.Transfer.DataLoaded = true;
        w.IdleRefresh();
        QVERIFY(w.TB_add->isEnabled());
        // The menu still queues a read while the link is down.
        w.Engine.Conn.Connected = false;
        w.IdleRefresh();
        QVERIFY(!w.TB_RD->isEnabled());
        // The click queues the read command 0x00 even though the toolbar button is disabled.
        w.TB_RDClick();
        QCOMPARE(w.Engine.PendingCommand, ShortBytes { 0x00 });
    }

    // A tick of either engine timer must run its handler once: twice would
    // halve the time to "link lost" and ask "Odczytać dane?" twice.
    void engineTimerTickRunsHandlerOnce()
    {
        Env env;
        env.settings.WriteSetting(
            Settings::Key(), QStringLiteral("RS"), QStringLiteral("/nonexistent/ttyKVR"));
        TForm1 w(env.settings, {});
        w.IdleRefresh();
        int readOffers = 0;
        // The answer No keeps the offer from going further; only the number of offers is counted.
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            readOffers += text.contains(QString::fromUtf8("Odczytać dane?")) ? 1 : 0;
            return MsgAnswer::No;
        };
        // Starts the timer as single-shot with no delay, pumps events until it fires and returns
        // how many timeouts were seen.
        const auto fireOnce = [](QTimer& timer) {
            QSignalSpy fired(&timer, &QTimer::timeout);
            timer.setSingleShot(true);
            timer.setInterval(0);
            timer.start();
            while (fired.isEmpty())
                QCoreApplication::processEvents();
            timer.stop();
            return int(fired.size());
        };

        // On a closed port a poll turn only counts the link down.
        w.Engine.LinkCountdown = 3;
        const int ticks = fireOnce(w.Engine.RW_Timer);
        QCOMPARE(int(w.Engine.LinkCountdown), 3 - ticks);

        w.Engine.Conn.Connected = true;
        // With the link up a message tick offers the read exactly once.
        QCOMPARE(fireOnce(w.Engine.MsgTimer), 1);
        QCOMPARE(readOffers, 1);
    }

    // The login's questions are asked inside the receive event with RW_Timer
    // stopped; an idle restart meanwhile would resend the login and stack a
    // second refusal on top of the open box.
    void idleLeavesTimerStoppedWhileUserDecides()
    {
        Env env;
        env.settings.WriteSetting(
            Settings::Key(), QStringLiteral("RS"), QStringLiteral("/nonexistent/ttyKVR"));
        TForm1 w(env.settings, {});
        w.IdleRefresh();
        // Stopped as the login leaves it while its question is open.
        w.Engine.RW_Timer.stop();
        int boxes = 0;
        bool timerDuringBox = false;
        w.MessageHook = [&](const QString&, MsgKind, MsgButtons, bool) {
            ++boxes;
            // An idle pass inside the box must not restart the timer.
            w.IdleRefresh();
            timerDuringBox = timerDuringBox || w.Engine.RW_Timer.isActive();
            return MsgAnswer::Ok;
        };
        // The image's password was already refused and no data file is known.
        w.Engine.Conn.SentPassword = ShortBytes::fromRaw(
            w.Memory.ConfigImage.data() + Mem::ServicePassword, Mem::ServicePasswordLength);
        w.Engine.Conn.LoginReply(ShortBytes { 0x05, 18, 0x00, 0x00, 0x01 });
        QCOMPARE(boxes, 1);
        QVERIFY(!timerDuringBox);
        // After the refusal the queued command is 0xFE.
        QCOMPARE(w.Engine.PendingCommand, ShortBytes { 0xFE });
        w.IdleRefresh();
        // Once the box is closed the next idle pass restarts the poll timer.
        QVERIFY(w.Engine.RW_Timer.isActive());
    }

    void portSettingAndOverride()
    {
        Env env;
        {
            TForm1 w(env.settings, {});
            // No stored port gives "COM2".
            QCOMPARE(w.Comm.DeviceName(), QStringLiteral("COM2"));
            // Only received bytes wake the port's thread; an empty transmitter
            // only in service mode, where "TX only" needs it.
            QCOMPARE(w.Comm.MonitorEvents(), EventSet({ evRxChar }));
        }
        {
            TForm1 w(env.settings, { QStringLiteral("/qdkm") });
            QCOMPARE(w.Comm.MonitorEvents(), EventSet({ evRxChar, evTxEmpty }));
        }
        env.settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), QStringLiteral("COM5"));
        {
            // The third argument overrides the stored port for this window only.
            TForm1 w(env.settings, {}, QStringLiteral("/dev/pts/99"));
            QCOMPARE(w.Comm.DeviceName(), QStringLiteral("/dev/pts/99"));
        }
        // The override does not replace the remembered port.
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("RS")), QStringLiteral("COM5"));
        {
            TForm1 w(env.settings, {});
            QCOMPARE(w.Comm.DeviceName(), QStringLiteral("COM5"));
            // The port chosen while the window lives is the one stored after it is gone.
            w.Comm.setDeviceName(QStringLiteral("COM7"));
        }
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("RS")), QStringLiteral("COM7"));
    }

    void chartSettingsDefaultsAndKept()
    {
        Env env;
        // Only the fourth chart value is stored; the other chart values and the delay start from
        // their defaults.
        env.settings.WriteSetting(Settings::Key(), QStringLiteral("dse3"), QStringLiteral("250"));
        {
            TForm1 w(env.settings, { QStringLiteral("/qdkm") });
            // diagSE[i] is paired with the setting "dse" followed by i: index 0 takes the default
            // 100, index 3 the stored 250.
            QCOMPARE(w.TS_wykr->diagSE[0]->text(), QStringLiteral("100"));
            QCOMPARE(w.TS_wykr->diagSE[3]->text(), QStringLiteral("250"));
            QCOMPARE(w.TS_wykr->SpinEdit2->text(), QStringLiteral("5"));
        }
        // The stored value is kept, and the defaults are stored as well.
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("dse3")), QStringLiteral("250"));
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("dse9")), QStringLiteral("100"));
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("ddel")), QStringLiteral("5"));
    }

#ifndef _WIN32
    void portIndicatorClicks()
    {
        // A pseudo-terminal gives a real device the port can open.
        PtyPair pty;
        QVERIFY(pty.isOpen());
        Env env;
        TForm1 w(env.settings, {}, pty.slavePath());
        w.IdleRefresh(); // opens the port once
        QVERIFY(w.Comm.Enabled());
        QCOMPARE(w.StatusPanels[0]->text(), pty.slavePath() + QStringLiteral(" open"));
        // While the button is held the indicator is teal; the release toggles the port closed and
        // turns it grey.
        QTest::mousePress(w.Com_ind, Qt::LeftButton);
        QCOMPARE(w.Com_ind->fill(), QColor(0x00, 0x80, 0x80));
        QTest::mouseRelease(w.Com_ind, Qt::LeftButton);
        QVERIFY(!w.Comm.Enabled());
        QCOMPARE(w.Com_ind->fill(), QColor(0x80, 0x80, 0x80));
        w.IdleRefresh();
        QCOMPARE(w.StatusPanels[0]->text(), pty.slavePath() + QStringLiteral(" closed"));
        // Opening again restarts a halted cycle with a status request.
        w.Engine.PendingCommand = ShortBytes { 0xFE };
        w.Engine.RW_Timer.stop();
        QTest::mouseClick(w.Com_ind, Qt::LeftButton);
        QVERIFY(w.Comm.Enabled());
        QCOMPARE(w.Com_ind->fill(), QColor(0x00, 0x80, 0x00));
        // Reopening queues the status request 0x02 and restarts the poll timer.
        QCOMPARE(w.Engine.PendingCommand, ShortBytes { 0x02 });
        QVERIFY(w.Engine.RW_Timer.isActive());
        // Hovering turns the caption white.
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(w.Com_ind, &e);
        QCOMPARE(w.Com_ind->fontColour(), QColor(Qt::white));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.Com_ind, &leave);
        QCOMPARE(w.Com_ind->fontColour(), QColor(Qt::yellow));
    }

    void portWaitsForTheWindow()
    {
        // The splash pumps events for a second before the window appears; the
        // port, and with it the login and the read offer, wait for the window.
        PtyPair pty;
        QVERIFY(pty.isOpen());
        Env env;
        TForm1 w(env.settings, {}, pty.slavePath());
        // Without show() the port stays closed however long events are pumped.
        QTest::qWait(400);
        QVERIFY(!w.Comm.Enabled());
        w.show();
        // Once shown, the port opens within two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(w.Comm.Enabled(), 2000);
    }
#endif

    void visualStyles()
    {
        Env env;
        // The stored style name is applied when the window is built.
        env.settings.WriteSetting(Settings::Key(), QStringLiteral("stn"), QStringLiteral("Windows"));
        TForm1 w(env.settings, {});
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
        // The style menu's entry is hidden, yet it lists the styles with the stored one checked.
        QVERIFY(!w.Styl1->menuAction()->isVisible());
        const QList<QAction*> items = w.Styl1->actions();
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.first()->text(), QStringLiteral("Windows"));
        QVERIFY(items.first()->isChecked());
        // Choosing a style stores its name.
        w.Styl1Click(QStringLiteral("Fusion"));
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("stn")), QStringLiteral("Fusion"));
        // An unknown name is neither applied nor stored.
        w.Styl1Click(QStringLiteral("NoSuchStyle")); // the style in force stays
        QCOMPARE(env.settings.ReadSetting(Settings::Key(), QStringLiteral("stn")), QStringLiteral("Fusion"));
    }

    void statusTextExpires()
    {
        Env env;
        TForm1 w(env.settings, {});
        w.showRadioEvent(QStringLiteral("Odebrano: Pilot nr 1, \nklawisz: 1"));
        // The line break becomes a space, which leaves two spaces after the comma.
        QCOMPARE(w.StatusPanels[2]->text(), QStringLiteral("Odebrano: Pilot nr 1,  klawisz: 1"));
        // Ten housekeeping ticks still keep the text.
        for (int i = 0; i < 10; ++i)
            w.Timer1Timer();
        QVERIFY(w.StatusPanels[2]->text().startsWith(QStringLiteral("Odebrano")));
        // The eleventh clears it to a single space.
        w.Timer1Timer();
        QCOMPARE(w.StatusPanels[2]->text(), QStringLiteral(" "));
    }

    void factoryReset_data()
    {
        // The questions are answered in this order; value() past the end gives 0, so an extra
        // question would be answered No.
        QTest::addColumn<QList<int>>("answers"); // 1 Yes, 0 No
        QTest::addColumn<bool>("sent");
        QTest::newRow("no") << QList<int> { 0 } << false;
        QTest::newRow("yes, no") << QList<int> { 1, 0 } << false;
        QTest::newRow("yes, yes") << QList<int> { 1, 1 } << true;
    }

    void factoryReset()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, sent);
        Env env;
        TForm1 w(env.settings, {});
        // 0x06 is queued first so the test can tell whether the reset replaced it.
        w.Engine.PendingCommand = ShortBytes { 0x06 };
        QStringList asked;
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons buttons, bool defaultNo) {
            asked << text;
            if (buttons != MsgButtons::YesNo || !defaultNo)
                return MsgAnswer::Other; // both questions must be Yes/No with No as the default
            // The question's index in asked picks its answer.
            return answers.value(asked.size() - 1) ? MsgAnswer::Yes : MsgAnswer::No;
        };
        w.Ustawieniaproducenta1Click();
        QCOMPARE(asked.size(), answers.size());
        QCOMPARE(asked[0], QString::fromUtf8("Przywrócić ustawienia fabryczne modułu?"));
        if (asked.size() > 1)
            QCOMPARE(asked[1],
                QString::fromUtf8(
                    "Przywrócenie ustawień fabrycznych skasuje wszystkie wprowadzone dane.\nKontynuować?"));
        // The reset queues 0x03 only when both questions are answered Yes.
        QCOMPARE(w.Engine.PendingCommand, sent ? ShortBytes { 0x03 } : ShortBytes { 0x06 });
    }

    void openAndSaveDataFiles()
    {
        Env env;
        TForm1 w(env.settings, {});
        QStringList dialogs, boxes;
        QString chosen;
        // The hook stands for the file dialog; an empty name means it was cancelled.
        w.FileDialogHook = [&](bool save, const QString& folder, const QString& name) {
            dialogs << QStringLiteral("%1 %2 %3").arg(save ? "save" : "open", folder, name);
            return chosen;
        };
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            boxes << text;
            return MsgAnswer::Ok;
        };
        // Cancelled save: nothing written, no file current.
        w.TB_saveClick();
        QCOMPARE(dialogs.size(), 1);
        // The save dialog opens in the data folder.
        QVERIFY(dialogs[0].startsWith(QStringLiteral("save ") + env.settings.DataFolder()));
        QVERIFY(w.Files.CurrentDataFile.isEmpty());

        // Identity and one configuration byte are set so the file's content can be checked after
        // opening it.
        w.Identity.serial = 4242;
        w.Identity.versionText = "1.01 2016-03-04";
        w.Memory.cfg(0x1100) = 0x5A;
        chosen = env.dir.filePath(QStringLiteral("dom.kvr"));
        w.TB_saveClick();
        QCOMPARE(w.Files.CurrentDataFile, chosen);
        QVERIFY(QFileInfo::exists(chosen));
        // A save with the dialog also writes names.dat in the data folder.
        QVERIFY(QFileInfo::exists(env.settings.DataFolder() + QStringLiteral("names.dat")));
        w.IdleRefresh();
        QCOMPARE(w.windowTitle(), QStringLiteral("KVR soft: dom"));
        // The file exists now: "Zapisz" writes without asking.
        w.TB_saveClick();
        // No second dialog: the count is still the cancelled one and the one that chose the file.
        QCOMPARE(dialogs.size(), 2);

        // Opening shows the file's controller in the not-connected panel.
        w.Identity.clear();
        w.Memory.Clear();
        // The hook still returns dom.kvr, so this opens the file just saved.
        w.TB_loadClick();
        QCOMPARE(w.Memory.cfg(0x1100), uint8_t(0x5A));
        QCOMPARE(w.Panel13->LabelSN->text(), QStringLiteral("SN:  4242"));
        QCOMPARE(w.Panel13->LabelVer->text(), QStringLiteral("KVR: v1.01 2016-03-04"));
        QVERIFY(boxes.isEmpty());

        // A short file fails with the read error naming it and why, and
        // changes nothing that is loaded.
        QFile shortFile(env.dir.filePath(QStringLiteral("short.kvr")));
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        // 2000 bytes is well under the 17672 the message gives as the least a data file may be.
        shortFile.write(QByteArray(2000, '\1'));
        shortFile.close();
        chosen = shortFile.fileName();
        w.TB_loadClick();
        QCOMPARE(boxes,
            QStringList {
                QStringLiteral("Odczyt nie powiódł się....\nPlik: %1\nPrzyczyna: plik jest za krótki: "
                               "2000 z co najmniej 17672 bajtów.")
                    .arg(chosen) });
        // The loaded data, the identity and the current file are all unchanged by the failed open.
        QCOMPARE(w.Memory.cfg(0x1100), uint8_t(0x5A));
        QCOMPARE(w.Identity.serial, 4242u);
        QCOMPARE(w.Files.CurrentDataFile, env.dir.filePath(QStringLiteral("dom.kvr")));
    }

    // As a user would: a good file open, a damaged one refused, then
    // "Zapisz" writes the good one back unchanged and names.dat with it.
    void damagedFileDoesNotCostTheGoodOne()
    {
        Env env;
        TForm1 w(env.settings, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Answers the real boxes and keeps their texts, since the window is shown and its boxes
        // are modal.
        MessageAnswerer answers;
        QString chosen;
        w.FileDialogHook = [&](bool, const QString&, const QString&) { return chosen; };

        w.Identity.serial = 4242;
        // A password, a configuration byte and a remote's name are set so the written files have
        // content to compare.
        w.Identity.password = QByteArray("\x07\x02\x0e\x04");
        w.Memory.cfg(0x1100) = 0x5A;
        w.Names.SetName(KindRemote, 4711, QStringLiteral("Pilot Ani"));
        const QString dom = env.dir.filePath(QStringLiteral("dom.kvr"));
        chosen = dom;
        w.TB_saveClick();
        const QString namesDat = env.settings.DataFolder() + QStringLiteral("names.dat");
        const QByteArray domBefore = readFile(dom);
        const QByteArray namesBefore = readFile(namesDat);
        QVERIFY(domBefore.size() > 17672);
        // names.dat holds one 520-byte record, the remote's name.
        QCOMPARE(namesBefore.size(), 520);
        w.TB_loadClick();
        QVERIFY(answers.texts.isEmpty());

        const QString bad = env.dir.filePath(QStringLiteral("uszkodzony.kvr"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        // The first 9000 bytes of the good file: a right beginning, but too short.
        badFile.write(domBefore.left(9000));
        badFile.close();
        chosen = bad;
        // What the user sees, for a person to look at.
        QTimer shot;
        // Every 5 ms it looks for the open modal box, saves a picture of it to the build folder
        // once, then stops.
        shot.setInterval(5);
        connect(&shot, &QTimer::timeout, &w, [&shot] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box->isVisible()) {
                box->grab().save(QStringLiteral(TEST_BUILD_DIR "/damaged-file-refused.png"));
                shot.stop();
            }
        });
        shot.start();
        w.TB_loadClick();
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts[0].startsWith(QStringLiteral("Odczyt nie powiódł się....\nPlik: ") + bad));
        w.IdleRefresh();
        // The title still names the good file.
        QCOMPARE(w.windowTitle(), QStringLiteral("KVR soft: dom"));

        chosen.clear(); // "Zapisz" must not ask: the good file is still the current one
        w.TB_saveClick();
        QCOMPARE(answers.texts.size(), 1);
        // Both files must come out byte for byte as before, and the name stays in memory.
        QCOMPARE(readFile(dom), domBefore);
        QCOMPARE(readFile(namesDat), namesBefore);
        QCOMPARE(w.Names.NameText(KindRemote, 4711), QStringLiteral("Pilot Ani"));
    }

    void identifiedControllerRefreshesThePage()
    {
        // The outputs grid draws its control-mode column by firmware: once a
        // status reply names the firmware, the visible page must show it.
        Env env;
        TForm1 w(env.settings, {});
        // The outputs page is found by its object name.
        auto* outputs = qobject_cast<OutputsPage*>(w.page("TS_OUTS"));
        QVERIFY(outputs);
        QSignalSpy repaints(outputs->SG_OUTS->gridModel(), &QAbstractItemModel::dataChanged);
        // A status payload with a firmware text at p[4]..p[14]; every other byte not set here is
        // zero.
        std::array<uint8_t, StatusPanel::StatusPayloadSize> p {};
        p[0] = 0x02;
        p[3] = 0x01;
        const char version[] = "10220160520";
        for (int i = 0; i < 11; ++i)
            p[size_t(4 + i)] = uint8_t(version[i]);
        p[70] = p[71] = p[72] = 0xFF;
        // BuildFrame wraps the payload as a received frame for STATupdate.
        const ShortBytes frame = BuildFrame(ShortBytes::fromRaw(p.data(), int(p.size())));
        w.STATupdate(frame);
        QVERIFY(w.Engine.Conn.Connected);
        // The first identification repaints the grid's model.
        QVERIFY(!repaints.isEmpty());
        // The same firmware again has nothing new to show.
        repaints.clear();
        w.STATupdate(frame);
        QVERIFY(repaints.isEmpty());
    }

    // Ctrl+Z is "Zapis" even inside a text field: undo there would silently
    // change the stored value.
    void menuKeysWinInTextFields()
    {
        Env env;
        env.settings.WriteSetting(
            Settings::Key(), QStringLiteral("RS"), QStringLiteral("/nonexistent/ttyKVR"));
        // A port that cannot open keeps the window from talking to a device.
        TForm1 w(env.settings, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* outputs = qobject_cast<OutputsPage*>(w.page("TS_OUTS"));
        QLineEdit* field = outputs->ME_TRG;
        field->setFocus();
        field->setCursorPosition(0);
        // Typing "0130" stores 1 and 30 in the two link-loss bytes at once.
        QTest::keyClicks(field, QStringLiteral("0130"));
        QCOMPARE(w.Memory.cfg(Mem::LinkLossTime), uint8_t(1));
        QCOMPARE(w.Memory.cfg(Mem::LinkLossTime + 1), uint8_t(30));
        const QString typed = field->text();
        // Ctrl+Z in the field queues Cmd::WriteBlock instead of undoing in the field.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.Engine.PendingCommand, ShortBytes { Cmd::WriteBlock });
        // Neither the field nor the stored bytes change.
        QCOMPARE(field->text(), typed);
        QCOMPARE(w.Memory.cfg(Mem::LinkLossTime), uint8_t(1));
        QCOMPARE(w.Memory.cfg(Mem::LinkLossTime + 1), uint8_t(30));
    }

    void portIndicatorFromTheKeyboard()
    {
#ifdef _WIN32
        QSKIP("uses a pseudo-terminal");
#else
        Env env;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        env.settings.WriteSetting(Settings::Key(), QStringLiteral("RS"), pty.slavePath());
        TForm1 w(env.settings, {});
        // Strong focus lets the indicator take keyboard focus.
        QCOMPARE(w.Com_ind->focusPolicy(), Qt::StrongFocus);
        QVERIFY(!w.Com_ind->accessibleName().isEmpty());
        // The accessible description is the tooltip text.
        QCOMPARE(w.Com_ind->accessibleDescription(), w.Com_ind->toolTip());
        QVERIFY(!w.Comm.Enabled());
        // Space opens the closed port and Return closes it again: each key toggles it.
        QTest::keyClick(w.Com_ind, Qt::Key_Space);
        QVERIFY(w.Comm.Enabled());
        QTest::keyClick(w.Com_ind, Qt::Key_Return);
        QVERIFY(!w.Comm.Enabled());
#endif
    }

    void portDialogOpensAPortThatFailedAtStart()
    {
#ifdef _WIN32
        QSKIP("uses a pseudo-terminal");
#else
        Env env;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        env.settings.WriteSetting(
            Settings::Key(), QStringLiteral("RS"), QStringLiteral("/nonexistent/ttyKVR"));
        TForm1 w(env.settings, {});
        w.IdleRefresh();
        QVERIFY(!w.Comm.Enabled());
        // Runs from the event loop while TB_RS232Click waits on the dialog, choosing the
        // pseudo-terminal and pressing OK.
        QTimer::singleShot(0, w.FormComm, [&] {
            w.FormComm->CCB1Change(pty.slavePath());
            w.FormComm->accept();
        });
        w.TB_RS232Click();
        // OK both switches the device and opens the port that failed at start.
        QCOMPARE(w.Comm.DeviceName(), pty.slavePath());
        QVERIFY(w.Comm.Enabled());
        // Closed by the user, the dialog without OK leaves it closed.
        w.Com_indMouseUp();
        QVERIFY(!w.Comm.Enabled());
        // Cancelling the dialog leaves the closed port closed.
        QTimer::singleShot(0, w.FormComm, [&] { w.FormComm->reject(); });
        w.TB_RS232Click();
        QVERIFY(!w.Comm.Enabled());
#endif
    }

    void failedNamesFileIsReported()
    {
        Env env;
        TForm1 w(env.settings, {});
        // A folder where names.dat should be: the data file saves, names.dat cannot.
        QVERIFY(QDir().mkpath(env.settings.DataFolder() + QStringLiteral("names.dat")));
        w.FileDialogHook = [&](bool, const QString&, const QString&) { return env.dir.filePath("dom.kvr"); };
        QStringList boxes;
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            boxes << text;
            return MsgAnswer::Ok;
        };
        w.TB_saveClick();
        QVERIFY(QFileInfo::exists(env.dir.filePath("dom.kvr")));
        // Exactly one box, with NamesStore's write-failure text.
        QCOMPARE(boxes, QStringList { NamesStore::WriteFailedText() });
        // "Zapisz jako..." does not write names.dat, so it has nothing to report.
        boxes.clear();
        w.Zapiszjako1Click();
        QVERIFY(boxes.isEmpty());
    }

    // A names.dat that is there but could not be read whole is reported once
    // and replaced only when the user agrees.
    void damagedNamesFileIsKeptUntilAgreed()
    {
        Env env;
        QVERIFY(QDir().mkpath(env.dir.filePath(QStringLiteral("data/KVRsoft"))));
        const QString namesDat = env.dir.filePath(QStringLiteral("data/KVRsoft/names.dat"));
        // One whole 520-byte record and 300 extra bytes, too few for a second record.
        QByteArray damaged(520 + 300, '\0');
        damaged[0] = 1;
        damaged[4] = 9; // detector 9, no name; then 300 bytes of a second record
        QFile f(namesDat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();

        TForm1 w(env.settings, {});
        // The window reads names.dat from this folder under the test directory.
        QCOMPARE(env.settings.DataFolder() + QStringLiteral("names.dat"), namesDat);
        QStringList boxes;
        MsgAnswer answer = MsgAnswer::No;
        w.MessageHook = [&](const QString& text, MsgKind, MsgButtons, bool) {
            boxes << text;
            return answer;
        };
        // Two idle passes, yet one report: it is shown once.
        w.IdleRefresh();
        w.IdleRefresh();
        QCOMPARE(boxes.size(), 1);
        // The report names the file and the 300 bytes at its end.
        QVERIFY2(boxes[0].contains(namesDat) && boxes[0].contains(QStringLiteral("końcowe 300 bajtów")),
            qPrintable(boxes[0]));

        w.FileDialogHook = [&](bool, const QString&, const QString&) { return env.dir.filePath("dom.kvr"); };
        w.Names.SetName(KindRemote, 5, QStringLiteral("nowy"));
        // The data file is written even though names.dat is kept when the user declines.
        w.TB_saveClick(); // asked, declined: names.dat stays
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[1].contains(namesDat));
        QVERIFY(QFileInfo::exists(env.dir.filePath("dom.kvr")));
        QCOMPARE(readFile(namesDat), damaged);

        answer = MsgAnswer::Yes;
        w.TB_saveClick(); // agreed: written
        QCOMPARE(boxes.size(), 3);
        // Two records are written: the detector kept from the damaged file and the new remote.
        QCOMPARE(readFile(namesDat).size(), 2 * 520);
        // Once replaced, names.dat is written without asking.
        w.TB_saveClick(); // no more questions
        QCOMPARE(boxes.size(), 3);
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("object");
        // An empty expected name only requires some accessible name.
        QTest::addColumn<QString>("name"); // empty: any non-empty name
        const auto row = [](const char* object, const char* name = "") {
            QTest::newRow(object) << QString::fromLatin1(object) << QString::fromUtf8(name);
        };
        row("TB_load", "Otwórz plik danych");
        row("TB_save", "Zapisz plik danych");
        row("TB_RD", "Odczytaj dane z modułu");
        row("TB_WR", "Zapisz dane do modułu");
        row("TB_br", "Przerwij transmisję");
        row("TB_add", "Dodaj urządzenie");
        row("TB_RS232", "Port RS-232");
        row("Com_ind");
        row("Wy_1", "Wyjście OUT1: brak połączenia");
        row("Wy_3", "Wyjście OUT3: brak połączenia");
        row("Wy_8", "Wyjście OUT8: brak połączenia");
        row("Wy_FTR");
        row("We_2", "Wejście IN2: brak połączenia");
        row("S_4");
        row("PgBar1");
        row("SG_OUTS", "Wyjścia");
        row("SG_FT_TMP", "Wyjścia serwisowe");
        row("SG_TMS", "Czasy");
        row("ME_pass", "Hasło serwisowe");
        row("SpeedButton1");
        row("ME_TRG", "Maks. czas braku łączności");
        row("TS_OUTS", "Czasy/Wyjścia");
        row("CCB1", "Port RS-232");
    }

    void accessibleNames()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        Env env;
        TForm1 w(env.settings, {});
        auto* control = w.findChild<QWidget*>(object);
        QVERIFY(control);
        if (name.isEmpty())
            QVERIFY(!control->accessibleName().isEmpty());
        else
            QCOMPARE(control->accessibleName(), name);
    }

    void offScreenPlacementIsCorrected()
    {
        Env env;
        // Four little-endian 32-bit values; the first is 100000, off any screen, and the third is
        // the 900 the centring uses as the window width.
        QByteArray rec(16, '\0');
        qToLittleEndian<qint32>(100000, rec.data());
        qToLittleEndian<qint32>(40, rec.data() + 4);
        qToLittleEndian<qint32>(900, rec.data() + 8);
        qToLittleEndian<qint32>(700, rec.data() + 12);
        env.settings.WriteSettingBytes(Settings::Key(), QStringLiteral("KVR soft"), rec);
        TForm1 w(env.settings, {});
        const QRect screen = w.screen()->geometry();
        QVERIFY(w.x() < screen.right());
        // The window is centred across the screen's width, or put at its left edge when 900 is
        // wider than the screen.
        QCOMPARE(w.x(), screen.left() + std::max(0, (screen.width() - 900) / 2));
        // A good placement (on the screen, not below the window's minimum)
        // round-trips through the settings.
        const QSize size = w.minimumSizeHint().boundedTo(w.screen()->availableSize());
        w.move(30, 20);
        w.resize(size);
        // FormDestroy stores the placement that the next window restores.
        w.FormDestroy();
        TForm1 again(env.settings, {});
        QCOMPARE(again.pos(), QPoint(30, 20));
        QCOMPARE(again.size(), size);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
