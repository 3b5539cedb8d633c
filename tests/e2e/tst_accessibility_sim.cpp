// KVRsoft as a screen-reader user meets it: an accessibility bus on (the
// test runs under tests/a11y-bus), a real window against the simulated
// controller, in normal and in service mode. Every page, dialog, menu and
// message box is read through its accessibility interfaces the way a screen
// reader reads it: every control a user can focus or press says in Polish
// what it is and what it does, table cells say what they show, lamps say
// their state, and closing a window gives the focus back to where it was.
// What was heard is saved under build/ (a11y_*.txt) for a person to read.
#include "app/mainwindow.h"
#include "config/memorymap.h"
#include "editors/detectorspage.h"
#include "editors/gridview.h"
#include "editors/inputspage.h"
#include "editors/outputspage.h"
#include "editors/remotespage.h"
#include "enroll/newdevicedialog.h"
#include "messageanswerer.h"
#include "screenreader.h"
#include "simprocess.h"
#include "simwindow.h"
#include "status/diagpage.h"
#include "status/journalpage.h"
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "windowenv.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <functional>

namespace
{
constexpr uint32_t SirenSerial = 4100111;
constexpr uint32_t RemoteSerial = 2200333;
constexpr uint32_t NewDetector = 654321;

// What the reader heard and what a user would have missed.
struct Hearing {
    QStringList missed;
    QString transcript;

    void read(const QString& what, QObject* window)
    {
        const QList<SpokenObject> objects = ReadAloud(window);
        QStringList faults = Unspoken(objects) + NamedAlike(objects);
        if (auto* w = qobject_cast<QWidget*>(window))
            faults += SharedKeys(w);
        for (const QString& p : faults)
            missed << what + QStringLiteral(": ") + p;
        transcript += QStringLiteral("== ") + what + QLatin1Char('\n') + Transcript(objects);
    }
};

// Every cell of a grid as the reader says it: the drawn text, a check mark
// as checked, a changed field in the description.
void readCells(Hearing& h, const QString& what, GridView* grid)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    if (!table) {
        h.missed << what + QStringLiteral(": no table");
        return;
    }
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            const QModelIndex i = m->index(r, c);
            const QString where = QStringLiteral("%1 (%2, %3)").arg(what).arg(c).arg(r);
            if (!cell) {
                h.missed << where + QStringLiteral(": no cell");
                continue;
            }
            const bool check = i.data(GridModel::CheckRole).toBool();
            const QString drawn = i.data(Qt::DisplayRole).toString().trimmed();
            const QString name = cell->text(QAccessible::Name);
            if (check ? !cell->state().checked : name != drawn)
                h.missed << where + QStringLiteral(": says \"%1\", shows \"%2\"").arg(name, drawn);
            if (i.data(GridModel::ChangedRole).toBool() && cell->text(QAccessible::Description).isEmpty())
                h.missed << where + QStringLiteral(": changed, but does not say so");
        }
}

// Reads a message box as it shows, before it is answered: its text must be
// there to be read.
void readBox(Hearing& h, QMessageBox* box)
{
    const QString what = QStringLiteral("message box \"%1\"").arg(box->text().simplified());
    h.read(what, box);
    const QString first = box->text().trimmed().section(QLatin1Char('\n'), 0, 0);
    if (!h.transcript.section(QStringLiteral("== ") + what, -1).contains(first))
        h.missed << what + QStringLiteral(": its text is not read");
}

QWidget* newWindow(const QWidgetList& before)
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    if (QWidget* m = QApplication::activeModalWidget(); m && !qobject_cast<QMessageBox*>(m))
        return m;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && !qobject_cast<QMessageBox*>(w))
            return w;
    return nullptr;
}

QWidgetList visibleWindows()
{
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}
} // namespace

class TestAccessibilitySim : public QObject
{
    Q_OBJECT

    // Opens a window the way open() does (it may not return before the
    // window closes), reads it once it shows, closes it with Escape from
    // where the focus is in it (or waits until it closes by itself), and
    // checks that the focus went back to where it was before.
    void readOpened(
        Hearing& h, const QString& what, const std::function<void()>& open, bool closesItself = false)
    {
        QWidget* focusBefore = QApplication::focusWidget();
        const QWidgetList before = visibleWindows();
        bool read = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* w = newWindow(before);
            if (read || !w || !w->isVisible())
                return;
            read = true;
            poll.stop();
            QTest::qWait(100);
            h.read(what, w);
            QWidget* focus = QApplication::focusWidget();
            if (!closesItself)
                QTest::keyClick(focus && focus->window() == w->window() ? focus : w, Qt::Key_Escape);
        });
        poll.start();
        open();
        if (!QTest::qWaitFor([&] { return read; }, 10000)) {
            h.missed << what + QStringLiteral(": did not open");
            return;
        }
        if (!QTest::qWaitFor([&] { return !newWindow(before); }, closesItself ? 40000 : 5000))
            h.missed << what + QStringLiteral(": did not close");
        else
            focusCameBack(h, what, focusBefore);
    }

    // Without a window manager nobody activates the main window again when
    // a dialog closes; the control its activation gives the focus to is the
    // window's focus widget.
    static void focusCameBack(Hearing& h, const QString& what, QWidget* before)
    {
        const auto focus = [before] {
            return before && before->window()->isActiveWindow() ? QApplication::focusWidget()
                : before                                        ? before->window()->focusWidget()
                                                                : nullptr;
        };
        if (!QTest::qWaitFor([&] { return focus() == before; }, 2000))
            h.missed << what
                    + QStringLiteral(": the focus went to %1, not back to %2")
                          .arg(focus() ? focus()->objectName() : QStringLiteral("nothing"),
                              before ? before->objectName() : QStringLiteral("nothing"));
    }

    static void focusOn(QWidget* w)
    {
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }

private slots:
    void initTestCase()
    {
        // Qt's own texts in Polish, as the program has them.
        QVERIFY(
            qtTexts_.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&qtTexts_);
    }

    void readAloud_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("normal") << QStringList {};
        QTest::newRow("service") << QStringList { QStringLiteral("/qdkm") };
    }

    void readAloud()
    {
        QFETCH(QStringList, arguments);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        if (!QAccessible::isActive()) {
            if (qEnvironmentVariableIsSet("KVR_A11Y_SESSION"))
                QFAIL("the accessibility bus is there, but Qt's bridge to it did not come up");
            QSKIP("needs an accessibility bus (ctest runs this test under tests/a11y-bus)");
        }
        // Nothing may warn on the console, as a screen reader walks the windows.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        SimProcess sim;
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        QVERIFY(sim.poke(Mem::SirenSerials, SerialBytes(SirenSerial)));
        QVERIFY(sim.poke(Mem::RemoteSerials, SerialBytes(RemoteSerial)));
        QVERIFY(sim.poke(Mem::SirenSupervision, QByteArray::fromHex("01"))); // a check mark
        WindowEnv env;
        Hearing h;
        MessageAnswerer boxes;
        boxes.beforeAnswer = [&h](QMessageBox* box) { readBox(h, box); };
        TForm1 form(env.settings, arguments, sim.portPath());
        const QString dataFile = env.dir.filePath(QStringLiteral("dom.kvr"));
        form.FileDialogHook = [&](bool, const QString&, const QString&) { return dataFile; };
        form.resize(1100, 760);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Conn.Connected && form.Engine.Transfer.DataLoaded, 40000);
        QVERIFY(!boxes.texts.isEmpty()); // the read offer

        // Lamps say their state in words, and follow it.
        const QString out3 = form.findChild<IndicatorLamp*>(QStringLiteral("Wy_3"))->accessibleName();
        QVERIFY2(out3 == QString::fromUtf8("Wyjście OUT3: wyłączone")
                || out3 == QString::fromUtf8("Wyjście OUT3: włączone"),
            qPrintable(out3));
        QVERIFY(sim.command(QStringLiteral("input 1 on")).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(
            form.Panel13->We_1->accessibleName(), QString::fromUtf8("Wejście IN1: aktywne"), 5000);
        QVERIFY(sim.command(QStringLiteral("input 1 off")).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(
            form.Panel13->We_1->accessibleName(), QString::fromUtf8("Wejście IN1: nieaktywne"), 5000);

        // A field changed and not yet written says so.
        auto* outs = qobject_cast<OutputsPage*>(form.page("TS_OUTS"));
        QVERIFY(outs);
        form.PageControl1->setCurrentWidget(outs);
        focusOn(outs->SG_OUTS);
        outs->SG_OUTS->setCurrentCell(2, 2);
        QTest::keyClick(outs->SG_OUTS, Qt::Key_C);
        QVERIFY(outs->SG_OUTS->model()->index(2, 2).data(GridModel::ChangedRole).toBool());

        // Every page, and every grid on it cell by cell.
        int checked = 0;
        for (int i = 0; i < form.PageControl1->count(); ++i) {
            form.PageControl1->setCurrentIndex(i);
            QTest::qWait(50);
            const QString tab = form.PageControl1->tabText(i).remove(QLatin1Char('&'));
            h.read(QStringLiteral("page ") + tab, &form);
            for (GridView* g : form.PageControl1->widget(i)->findChildren<GridView*>()) {
                readCells(h, tab + QLatin1Char(' ') + g->objectName(), g);
                const QAbstractItemModel* m = g->model();
                for (int r = 0; r < m->rowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        checked += m->index(r, c).data(GridModel::CheckRole).toBool();
            }
        }
        QVERIFY(checked > 0); // check marks were there to be read

        // Menus opened from the keyboard.
        auto* detectors = qobject_cast<DetectorsPage*>(form.page("TS_czujki"));
        form.PageControl1->setCurrentWidget(detectors);
        focusOn(detectors->SG_CZ);
        detectors->SG_CZ->setCurrentCell(4, 1);
        readOpened(
            h, QStringLiteral("assignment menu"), [&] { QTest::keyClick(detectors->SG_CZ, Qt::Key_Menu); });

        auto* remotes = qobject_cast<RemotesPage*>(form.page("TS_PLT"));
        form.PageControl1->setCurrentWidget(remotes);
        focusOn(remotes->SG_plt);
        remotes->SG_plt->setCurrentCell(3, 1);
        QTRY_VERIFY(remotes->B_p->isVisible());
        readOpened(h, QStringLiteral("link menu"), [&] { QTest::keyClick(remotes->SG_plt, Qt::Key_F4); });

        auto* inputs = qobject_cast<InputsPage*>(form.page("TS_SYG"));
        form.PageControl1->setCurrentWidget(inputs);
        focusOn(inputs->SG_INs);
        inputs->SG_INs->setCurrentCell(3, 1);
        readOpened(
            h, QStringLiteral("signalling menu"), [&] { QTest::keyClick(inputs->SG_INs, Qt::Key_Menu); });

        IndicatorLamp* siren = form.Panel13->S_n[0];
        focusOn(siren);
        readOpened(h, QStringLiteral("siren menu"), [&] { QTest::keyClick(siren, Qt::Key_Space); });

        // Windows of the menus and the pages.
        auto* diag = qobject_cast<DiagPage*>(form.page("TS_diag"));
        form.PageControl1->setCurrentWidget(diag);
        focusOn(diag->BB_wykr);
        readOpened(h, QStringLiteral("433 MHz"), [&] { QTest::keyClick(diag->BB_wykr, Qt::Key_Space); });

        focusOn(outs->SG_OUTS);
        form.PageControl1->setCurrentWidget(outs);
        focusOn(outs->SG_OUTS);
        readOpened(h, QStringLiteral("changes list"),
            [&] { form.findChild<QAction*>(QStringLiteral("Zmiany1"))->trigger(); });
        readOpened(h, QStringLiteral("report preview"),
            [&] { form.findChild<QAction*>(QStringLiteral("Raport1"))->trigger(); });
        form.TB_saveClick();
        QVERIFY(QFile::exists(dataFile));
        readOpened(h, QStringLiteral("comparison"),
            [&] { form.findChild<QAction*>(QStringLiteral("Porownaj1"))->trigger(); });
        readOpened(h, QStringLiteral("about box"),
            [&] { form.findChild<QAction*>(QStringLiteral("O1"))->trigger(); });
        auto* journal = qobject_cast<JournalPage*>(form.page("TS_dziennik"));
        QVERIFY(journal);
        form.PageControl1->setCurrentWidget(journal);
        focusOn(journal->BB_ustawienia);
        readOpened(h, QStringLiteral("journal settings"),
            [&] { QTest::keyClick(journal->BB_ustawienia, Qt::Key_Space); });

        // Each kind of message box.
        const struct {
            MsgKind kind;
            MsgButtons buttons;
            bool defaultNo;
        } kinds[] = { { MsgKind::Information, MsgButtons::Ok, false },
            { MsgKind::Confirmation, MsgButtons::YesNo, false },
            { MsgKind::Warning, MsgButtons::YesNo, true }, { MsgKind::Error, MsgButtons::Ok, false } };
        for (const auto& k : kinds) {
            const QString text = QStringLiteral("Komunikat rodzaju %1").arg(int(k.kind));
            form.showMessage(text, k.kind, k.buttons, k.defaultNo);
            QVERIFY(boxes.texts.contains(text));
        }

        // The new device wizard in each step, opened by its shortcut.
        focusOn(outs->SG_OUTS);
        TFormNewDev* wizard = form.FormNewDev;
        // Again if the keys went nowhere: a command may still be queued for a moment.
        for (int tries = 0; !wizard->isVisible() && tries < 20; ++tries) {
            focusOn(outs->SG_OUTS);
            QTest::keyClick(outs->SG_OUTS, Qt::Key_D, Qt::ControlModifier);
            QTest::qWait(150);
        }
        QVERIFY2(wizard->isVisible(), qPrintable(h.missed.join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(IsSingle(form.Engine.ActiveCommand, Cmd::Listen), 5000);
        h.read(QStringLiteral("wizard, listening"), wizard);
        const QString report = QStringLiteral("report 3 1 %1 2").arg(NewDetector);
        QVERIFY(sim.command(report).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(int(wizard->step), 2, 5000);
        h.read(QStringLiteral("wizard, heard once"), wizard);
        QVERIFY(sim.command(report).startsWith(QStringLiteral("OK")));
        QTRY_COMPARE_WITH_TIMEOUT(int(wizard->step), 4, 8000);
        h.read(QStringLiteral("wizard, read"), wizard);
        // What the wizard tells the user is what a listener hears.
        QVERIFY(!wizard->Label_msg->text().isEmpty());
        QCOMPARE(ReadAloud(wizard->Label_msg).value(0).name, wizard->Label_msg->text());
        // Another test's window on the same display may hold the focus.
        QTest::keyClick(wizard->focusWidget() ? wizard->focusWidget() : wizard, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->isVisible(), 5000);
        focusCameBack(h, QStringLiteral("wizard"), outs->SG_OUTS);

        // Deleting the siren: its progress window closes by itself.
        form.PageControl1->setCurrentWidget(inputs);
        inputs->SG_syg->setCurrentCell(2, 1);
        focusOn(inputs->BB_usyg);
        readOpened(
            h, QStringLiteral("siren deletion"), [&] { QTest::keyClick(inputs->BB_usyg, Qt::Key_Space); },
            true);

        // The port dialog last: closing it opens the port again.
        focusOn(form.TB_RS232);
        readOpened(
            h, QStringLiteral("port settings"), [&] { QTest::keyClick(form.TB_RS232, Qt::Key_Space); });

        const QString name = QStringLiteral(TEST_BUILD_DIR "/a11y_%1.txt").arg(QTest::currentDataTag());
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(h.transcript.toUtf8());
        qInfo("heard: %s", qPrintable(name));
        for (const QString& m : std::as_const(h.missed))
            qInfo("missed: %s", qPrintable(m));
        QVERIFY2(h.missed.isEmpty(), "a screen reader misses what is listed above");
    }

private:
    QTranslator qtTexts_;
};

KVR_E2E_MAIN(TestAccessibilitySim)

#include "tst_accessibility_sim.moc"
