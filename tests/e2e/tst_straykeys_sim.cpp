// A slip of the finger on every editor page of a real window, against the
// simulated controller: a key the selected cell refuses, on each page, then
// "Zapis". Nothing was changed, so the write has nothing to send and the
// controller's memory is byte for byte what it was.
#include "app/mainwindow.h"
#include "editors/gridview.h"
#include "simwindow.h"

#include <QLineEdit>
#include <QTabWidget>

namespace
{
// A key to whatever has the keyboard now: the cell editor, the field or the grid.
void key(int k, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), modifiers);
    QTest::qWait(20);
}
} // namespace

class TestStrayKeysSim : public QObject
{
    Q_OBJECT

private slots:
    void strayKeysWriteNothing()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (scripts/kvr test runs the tests under Xvfb)");
        // The demo installation: detectors, remotes (2 borrows from 1), a siren, timers.
        SimProcess sim({ QStringLiteral("--demo") });
        QVERIFY2(!sim.portPath().isEmpty(), qPrintable(sim.startError()));
        WindowEnv env;
        TForm1 form(env.settings, { QStringLiteral("/qdkm") }, sim.portPath());
        // The read offer is taken; "nothing changed, write everything?" is declined.
        QStringList asked;
        form.MessageHook = [&asked](const QString& text, MsgKind, MsgButtons, bool) {
            asked << text;
            return text.startsWith(QStringLiteral("Nie zmieniono")) ? MsgAnswer::No : MsgAnswer::Yes;
        };
        form.resize(1200, 860);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.Engine.Transfer.DataLoaded, 40000);
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
        const QByteArray before = sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        QCOMPARE(before.size(), Mem::ConfigAreaSize);

        struct Slip {
            const char* page;
            const char* grid; // or a masked field
            int col;
            int row;
            int key;
        };
        const Slip slips[] = {
            { "TS_OUTS", "SG_TMS", 1, 1, Qt::Key_Q },
            { "TS_OUTS", "ME_TRG", 0, 0, Qt::Key_Q },
            { "TS_czujki", "SG_CZ", 2, 1, Qt::Key_Space },
            { "TS_czujki", "SG_CZ", 3, 1, Qt::Key_X },
            { "TS_czujki", "SG_CZ", 4, 1, Qt::Key_X },
            { "TS_PLT", "SG_plt", 2, 1, Qt::Key_Period },
            { "TS_PLT", "SG_plt", 3, 2, Qt::Key_K },
            { "TS_SYG", "SG_INs", 3, 1, Qt::Key_Q },
            { "TS_SYG", "SG_syg", 5, 1, Qt::Key_Q },
            { "TS_SYG", "SG_syg", 3, 1, Qt::Key_Return },
            { "TS_HEX", "SG_HEX", 3, 2, Qt::Key_G },
            { "TS_HEX", "SG_HEX", 3, 2, Qt::Key_Space },
        };
        const MemoryImage read = form.Memory.ConfigImage;
        QVERIFY(form.Memory.ModuleCopy == read);
        for (const Slip& s : slips) {
            const QString where = QStringLiteral("%1 %2 (%3, %4)").arg(s.page, s.grid).arg(s.col).arg(s.row);
            QWidget* page = form.page(s.page);
            QVERIFY2(page, qPrintable(where));
            form.PageControl1->setCurrentWidget(page);
            QTRY_VERIFY(page->isVisible());
            auto* grid = page->findChild<GridView*>(s.grid);
            if (grid) {
                grid->setFocus();
                QTRY_VERIFY(grid->hasFocus());
                grid->setCurrentCell(s.col, s.row);
            } else {
                auto* field = page->findChild<QLineEdit*>(s.grid);
                QVERIFY2(field, qPrintable(where));
                field->setFocus();
                QTRY_VERIFY(field->hasFocus());
                field->selectAll();
            }
            key(s.key);
            // Not a byte of either image, so no mark either.
            QVERIFY2(form.Memory.ConfigImage == read && form.Memory.ModuleCopy == read, qPrintable(where));
            if (grid && grid->inplaceEditor())
                key(Qt::Key_Escape);
        }
        QVERIFY(form.grab().save(QStringLiteral(TEST_BUILD_DIR "/kvrsoft_straykeys.png")));

        key(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!asked.filter(QStringLiteral("Nie zmieniono danych")).isEmpty(), 15000);
        QTest::qWait(2000);
        QCOMPARE(sim.dump(Mem::ConfigAreaStart, Mem::ConfigAreaSize).toHex(' '), before.toHex(' '));
    }
};

KVR_E2E_MAIN(TestStrayKeysSim)
#include "tst_straykeys_sim.moc"
