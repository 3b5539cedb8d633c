// Service mode: the hex, test and chart pages exist only when the program
// was started with "/qdkm"; in normal mode nothing on the tab bar reaches
// them and the engine's and status panel's calls into the test page are safe.
#include "app/mainwindow.h"
#include "config/settings.h"
#include "editors/hexpage.h"
#include "status/testpage.h"
#include "status/tracememo.h"
#include "words/tracetexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace
{
// Each test gets a fresh temporary folder for settings and, through XDG_DATA_HOME, for data files.
// dir is declared before settings, so the folder exists when settings is built from its path.
struct Env {
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    Env() { qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()); }
};

// These are the object names of the three service-only pages. The six regular pages plus these
// three make the nine counted in service mode.
const QStringList ServicePages { "TS_HEX", "TS_testy", "TS_wykr" };

// wheel sends one synchronous wheel event at the widget's centre with a vertical angle delta. In
// Qt's units, 120 is one notch.
void wheel(QWidget* w, int delta)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Every page made current by keys on the page control and its tab bar and
// by the wheel, starting from each page in turn.
QStringList pagesReached(TForm1& w)
{
    QStringList reached;
    QTabWidget* tabs = w.PageControl1;
    // Every page change is recorded by object name, including those caused by the setCurrentIndex
    // resets, so the start pages themselves also appear in the list.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
        [&reached, tabs](int i) { reached << tabs->widget(i)->objectName(); });
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = { { Qt::Key_Tab, Qt::ControlModifier },
        { Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_PageDown, Qt::ControlModifier }, { Qt::Key_PageUp, Qt::ControlModifier } };
    const Key barKeys[]
        = { { Qt::Key_Right, {} }, { Qt::Key_Left, {} }, { Qt::Key_End, {} }, { Qt::Key_Home, {} } };
    // From each start page, each gesture is repeated 1 to 10 times after a reset, so runs of up to
    // ten steps in each direction are tried.
    for (int start = 0; start < tabs->count(); ++start) {
        for (const Key& k : keys)
            for (int n = 0; n < 10; ++n) {
                tabs->setCurrentIndex(start);
                for (int i = 0; i <= n; ++i)
                    QTest::keyClick(tabs, k.key, k.modifiers);
            }
        // The arrow, Home and End keys act on the tab bar only while it has focus.
        tabs->tabBar()->setFocus();
        for (const Key& k : barKeys)
            for (int n = 0; n < 10; ++n) {
                tabs->setCurrentIndex(start);
                for (int i = 0; i <= n; ++i)
                    QTest::keyClick(tabs->tabBar(), k.key, k.modifiers);
            }
        for (int delta : { -120, 120 })
            for (int n = 0; n < 10; ++n) {
                tabs->setCurrentIndex(start);
                for (int i = 0; i <= n; ++i)
                    wheel(tabs->tabBar(), delta);
            }
    }
    // Duplicates are dropped, so the result tells which pages were reached, not how often.
    reached.removeDuplicates();
    return reached;
}
} // namespace

class TestServiceMode : public QObject
{
    Q_OBJECT

private slots:
    void servicePagesUnreachableInNormalMode()
    {
        Env env;
        TForm1 w(env.settings, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Normal mode builds only the six regular pages. The service pages are absent rather than
        // hidden, which findChild confirms.
        QCOMPARE(w.PageControl1->count(), 6);
        for (const QString& name : ServicePages)
            QVERIFY2(!w.findChild<QWidget*>(name), qPrintable(name));
        // The test page pointer is null in normal mode, and testPageCallsWithoutThePage depends on
        // calls coping with that.
        QVERIFY(!w.TS_testy);
        QVERIFY(!w.hexPageShown());

        const QStringList reached = pagesReached(w);
        for (const QString& name : ServicePages)
            QVERIFY2(!reached.contains(name), qPrintable(reached.join(u' ')));
        // The gestures must not have added a page either.
        QCOMPARE(w.PageControl1->count(), 6);
    }

    void servicePagesReachableInServiceMode()
    {
        // The same gestures do reach them when they exist.
        Env env;
        TForm1 w(env.settings, { QStringLiteral("/qdkm") });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // /qdkm adds the three service pages, for nine pages in all.
        QCOMPARE(w.PageControl1->count(), 9);
        QVERIFY(qobject_cast<HexPage*>(w.page("TS_HEX")));
        QCOMPARE(w.page("TS_testy"), static_cast<QWidget*>(w.TS_testy));
        QVERIFY(w.hexPageShown());
        const QStringList reached = pagesReached(w);
        for (const QString& name : ServicePages)
            QVERIFY2(reached.contains(name), qPrintable(reached.join(u' ')));
    }

    // The page keys work from wherever the focus is on a page: a grid, a
    // memo, a spin box or a list must not keep them for itself.
    void pageKeysFromInsideEveryPage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                        << -1;
        QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
    }

    void pageKeysFromInsideEveryPage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        Env env;
        TForm1 w(env.settings, { QStringLiteral("/qdkm") });
        w.show();
        w.activateWindow();
        // The focus checks below need the window to be active, so the test waits until it is.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTabWidget* tabs = w.PageControl1;
        const int count = tabs->count();
        QStringList kept;
        for (int page = 0; page < count; ++page) {
            tabs->setCurrentIndex(page);
            for (QWidget* c : tabs->widget(page)->findChildren<QWidget*>()) {
                // The page is set again for each child because the previous key press moved to
                // another page.
                tabs->setCurrentIndex(page);
                // Only children a user could reach with Tab are tried: visible, enabled, accepting
                // Tab focus and not handing focus to a proxy.
                if (!c->isVisible() || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy())
                    continue;
                c->setFocus(Qt::TabFocusReason);
                // Widgets that did not take the focus are skipped, since the key would not reach
                // them.
                if (QApplication::focusWidget() != c)
                    continue;
                QTest::keyClick(c, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                // The expected page wraps around. With 9 pages, Ctrl+PgUp from page 0 must give (0
                // - 1 + 9) % 9 = 8.
                if (tabs->currentIndex() != (page + step + count) % count)
                    kept << tabs->widget(page)->objectName() + QLatin1Char('/') + c->objectName()
                            + QLatin1Char('(') + QLatin1String(c->metaObject()->className()) + QLatin1Char(')');
            }
        }
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QStringLiteral(", "))));
    }

    void testPageCallsWithoutThePage()
    {
        Env env;
        TForm1 w(env.settings, {});
        // In normal mode these calls have no test page to write into and must simply return.
        w.Memo1Add(QStringLiteral("x"));
        w.Memo4Add(QStringLiteral("x"));
        w.Memo5Add(QStringLiteral("x"));
        w.DecodeTraceA0(ShortBytes { 0x06, 0xA0, 0x01, 0x02, 0x02 });
        w.DecodeTrace90(ShortBytes { 0x90, 0x00, 0x05, 0xA3, 0x00, 0x21 });
        w.addRadioEventLine(QStringLiteral("x"));
        w.setUptimeText(QStringLiteral("x"));
        // The getters for the test page's check boxes report false when the page is absent.
        QVERIFY(!w.alarmOut1Checked());
        QVERIFY(!w.alarmIn2Checked());
        QVERIFY(!w.rxBeepChecked());
        // Without the page's edit field, RawCommand returns the status command.
        QCOMPARE(w.RawCommand(), ShortBytes { Cmd::Status });
        // The engine's debug flag stays set in normal mode.
        QVERIFY(w.Engine.CB_DEB);
    }

    void testPageCallsReachThePage()
    {
        Env env;
        TForm1 w(env.settings, { QStringLiteral("/qdkm") });
        TestPage* t = w.TS_testy;
        QVERIFY(t);
        w.Memo1Add(QStringLiteral("link"));
        // Memo5 must hold exactly the text that Trace90Text makes from the same bytes.
        w.DecodeTrace90(ShortBytes { 0x90, 0x01, 0x00, 0x07, 0x00, 0x00 });
        // The A0 trace goes into Memo4 as a detector line.
        w.DecodeTraceA0(ShortBytes { 0x06, 0xA0, 0x01, 0x02, 0x02 });
        w.addRadioEventLine(QStringLiteral("radio"));
        w.setUptimeText(QStringLiteral("Czas: 1"));
        QCOMPARE(t->Memo1->toPlainText(), QStringLiteral("link"));
        QCOMPARE(t->Memo5->toPlainText(), Trace90Text(ShortBytes { 0x90, 0x01, 0x00, 0x07, 0x00, 0x00 }));
        QVERIFY(t->Memo4->toPlainText().contains(QStringLiteral("Czujka nr 03 : ")));
        QCOMPARE(t->Memo2->toPlainText(), QStringLiteral("radio"));
        QCOMPARE(t->Label_UPTIME->text(), QStringLiteral("Czas: 1"));
        t->CB_AL->setChecked(true);
        t->CB_RXbeep->setChecked(true);
        QVERIFY(w.alarmOut1Checked() && !w.alarmIn2Checked() && w.rxBeepChecked());
        // Text that does not parse as hex bytes gives an empty command, while "0B" gives that
        // single byte.
        t->Edit1->setText(QStringLiteral("b x"));
        QCOMPARE(w.RawCommand(), ShortBytes {});
        t->Edit1->setText(QStringLiteral("0B"));
        QCOMPARE(w.RawCommand(), ShortBytes { 0x0B });
        // Unchecking the test page's box clears the engine's debug flag.
        t->CB_DEB->setChecked(false);
        QVERIFY(!w.Engine.CB_DEB);

        // Button5 opens the wizard whatever is queued; the toolbar button does not.
        int opened = 0;
        // The wizard is replaced by a counter, so no real dialog opens.
        w.ShowNewDeviceDialog = [&opened] { ++opened; };
        w.Engine.PendingCommand = ShortBytes { 0x01 };
        w.TB_addClick();
        QCOMPARE(opened, 0);
        QTest::mouseClick(t->Button5, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestServiceMode)
#include "tst_servicemode.moc"
