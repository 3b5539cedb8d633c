/*
 * Tests the assignment menu built over a controller memory. It checks its three levels: the top
 * entries, one sub-menu per output and one MONO sub-menu per output. It checks the check marks set
 * on opening from the byte at the target, sum entries that depend on firmware and the output mode
 * byte, timer captions, outputs disabled by a list, the mode chosen from a target value, and a
 * choice made with the keyboard. Each test builds a fresh Fixture. PopupMenu1Popup refreshes
 * marks, captions and visibility from the memory, so memory changes must come before it.
 */
#include "config/controllermemory.h"
#include "editors/assignmentmenu.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// A version text that makes the menu show sum entries; the default empty version behaves like old
// firmware in these tests.
const char* const NewFirmware = "1.01 2016-05-20";

struct Fixture {
    ControllerIdentity identity;
    // Members are built in declaration order, so the identity exists before the memory is given a
    // reference to it, and the memory exists before the menu.
    ControllerMemory memory { identity };
    AssignmentMenu menu { memory };

    explicit Fixture(const char* version = nullptr)
    {
        // A null version leaves the identity's default version text.
        if (version)
            identity.versionText = version;
    }

    // Object names of every checked entry, on all three levels.
    QStringList checked() const
    {
        QStringList out;
        // An entry that opens a sub-menu is reported by the sub-menu's object name, so a checked
        // output shows up as e.g. "Out11_2".
        const auto collect = [&out](const QMenu* m) {
            for (const QAction* a : m->actions())
                if (a->isChecked())
                    out << (a->menu() ? a->menu()->objectName() : a->objectName());
        };
        collect(&menu);
        for (const QMenu* o : menu.outputMenus)
            collect(o);
        for (const QMenu* m : menu.miMONO)
            collect(m);
        // Sorting makes the comparison independent of menu order.
        out.sort();
        return out;
    }
    // Object names of the visible entries of one output's sub-menu.
    QStringList visibleEntries(int output) const
    {
        QStringList out;
        for (const QAction* a : menu.outputMenus[size_t(output)]->actions())
            if (a->isVisible())
                out << (a->menu() ? a->menu()->objectName() : a->objectName());
        return out;
    }
};

// Sends one key to the menu that has the keyboard now (the deepest open one).
void key(Qt::Key k)
{
    // The active popup is the deepest open menu, so after Key_Right the keys go to the sub-menu
    // just opened.
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QTest::keyClick(popup, k);
}
} // namespace

class TestAssignmentMenu : public QObject
{
    Q_OBJECT

private slots:
    void tree()
    {
        Fixture f;
        QCOMPARE(f.menu.BRAK1->text(), QStringLiteral("BRAK"));
        QCOMPARE(f.menu.outputMenus[0]->title(), QString::fromUtf8("Wyjście OUT1"));
        QCOMPARE(f.menu.outputMenus[1]->title(), QString::fromUtf8("Wyjście OUT 2"));
        QCOMPARE(f.menu.outputMenus[7]->title(), QString::fromUtf8("Wyjście OUT 8"));
        QStringList captions;
        for (const QAction* a : f.menu.outputMenus[4]->actions())
            captions << a->text();
        QCOMPARE(captions, QStringList({ QString::fromUtf8("Suma stanów"), "ON", "OFF", "BI", "MONO" }));
        captions.clear();
        QList<int> tags;
        for (const QAction* a : f.menu.miMONO[4]->actions()) {
            captions << a->text();
            tags << a->data().toInt();
        }
        QCOMPARE(
            captions.mid(0, 6), QStringList({ "PULS", " 2 sek.", "10 sek.", "30 sek.", " 1 min.", "T1" }));
        // Tags are output * 32 + code. The MONO entries run from PULS at code 4 to T8 at code 16,
        // so for output index 4 they go from 132 to 144, and T1 (index 5) is code 9.
        QCOMPARE(tags.first(), 4 * 32 + 4);
        QCOMPARE(tags.last(), 4 * 32 + 16);
        // The sum entry shares its code 4 with PULS, and BI is code 3.
        QCOMPARE(f.menu.outputEntries[4][0]->data().toInt(), 4 * 32 + 4); // sum
        QCOMPARE(f.menu.outputEntries[4][3]->data().toInt(), 4 * 32 + 3); // BI
    }

    void checkMarks_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("sumOutput"); // OutputModes byte set to 1, -1 none
        QTest::addColumn<int>("target"); // 0x138B: the detector's byte is `value`
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("expected");

        const int address = Mem::DetectorActions + 2;
        // 0x29 = 1 * 32 + 9, which is output index 1 (OUT 2) with code 9, T1 under MONO. Likewise
        // 0x01 is OUT1 ON and 0xE4 = 7 * 32 + 4 is OUT8 PULS.
        QTest::newRow("0x29: OUT 2, MONO, T1")
            << "" << -1 << address << 0x29 << QStringList { "Mono1_2", "Out11_2", "tt1_2" };
        QTest::newRow("0: BRAK only") << "" << -1 << address << 0 << QStringList { "BRAK1" };
        QTest::newRow("OUT1 ON") << "" << -1 << address << 0x01 << QStringList { "ON1", "Out11" };
        QTest::newRow("OUT8 PULS") << "" << -1 << address << 0xE4
                                   << QStringList { "Mono1_8", "Out11_8", "puls1_8" };
        QTest::newRow("code 0 on OUT 2 marks the output alone")
            << "" << -1 << address << 0x20 << QStringList { "Out11_2" };
        // Target 0 is add mode, which has no byte to read.
        QTest::newRow("add mode marks nothing") << "" << -1 << 0 << 0x29 << QStringList {};
        // 0x44 = 2 * 32 + 4 is output index 2 with code 4. With the mode byte set and new firmware
        // this is the sum entry; with old firmware it is PULS.
        QTest::newRow("sum output: the sum entry")
            << NewFirmware << 2 << address << 0x44 << QStringList { "Out11_3", "Sumastanw1_3" };
        QTest::newRow("old firmware ignores the mode byte")
            << "" << 2 << address << 0x44 << QStringList { "Mono1_3", "Out11_3", "puls1_3" };
        // An edit target carries the value itself. The image is filled with 0x45 to prove the mark
        // comes from 0x29 in the target.
        QTest::newRow("edit mode: the low byte") << "" << -1 << AssignmentMenu::EditTarget(0x29) << 0x45
                                                 << QStringList { "Mono1_2", "Out11_2", "tt1_2" };
        QTest::newRow("edit mode BRAK")
            << "" << -1 << AssignmentMenu::EditTarget(0) << 0x45 << QStringList { "BRAK1" };
    }

    void checkMarks()
    {
        QFETCH(QString, version);
        QFETCH(int, sumOutput);
        QFETCH(int, target);
        QFETCH(int, value);
        QFETCH(QStringList, expected);
        Fixture f;
        f.identity.versionText = version.toUtf8();
        if (sumOutput >= 0)
            f.memory.cfg(Mem::OutputModes + sumOutput) = 1;
        // Targets above the image size are edit targets, as the modes rows show for 8193.
        if (target > Mem::ImageSize)
            // Edit mode must not look at the image: every byte says otherwise.
            f.memory.ConfigImage.fill(uint8_t(value));
        else if (target > 0)
            f.memory.cfg(target) = uint8_t(value);
        // Marks left from an earlier opening are cleared.
        f.menu.setTarget(Mem::DetectorActions);
        // 0xE9 = 7 * 32 + 9 (OUT8 T1) marks the first opening, and the second opening must clear
        // those marks.
        f.memory.cfg(Mem::DetectorActions) = 0xE9;
        f.menu.PopupMenu1Popup();
        f.menu.setTarget(target);
        f.menu.PopupMenu1Popup();
        QCOMPARE(f.checked(), expected);
    }

    void sumEntriesFollowFirmwareAndModeByte()
    {
        Fixture f(NewFirmware);
        f.memory.cfg(Mem::OutputModes + 2) = 1;
        f.menu.PopupMenu1Popup();
        // With the mode byte of OUT 3 set, only its sum entry is visible.
        QCOMPARE(f.visibleEntries(2), QStringList { "Sumastanw1_3" });
        QCOMPARE(f.visibleEntries(0), QStringList({ "ON1", "OFF1", "BI1", "Mono1" }));
        QCOMPARE(f.visibleEntries(3), QStringList({ "ON1_4", "OFF1_4", "BI1_4", "Mono1_4" }));

        QSignalSpy spy(&f.menu, &AssignmentMenu::chosen);
        f.menu.setTarget(Mem::DetectorActions);
        f.menu.outputEntries[2][0]->trigger();
        QCOMPARE(spy.size(), 1);
        // The chosen signal carries the entry's value, 2 * 32 + 4, followed by the target address.
        QCOMPARE(spy[0][0].value<uint8_t>(), uint8_t(0x44));
        QCOMPARE(spy[0][1].toInt(), int(Mem::DetectorActions));

        // Old firmware: no sum entry anywhere, whatever the mode bytes hold.
        f.identity.versionText = "1.00 2015-01-01";
        for (int o = 0; o < Mem::OutputCount; ++o)
            f.memory.cfg(Mem::OutputModes + o) = 1;
        f.menu.PopupMenu1Popup();
        for (int o = 0; o < Mem::OutputCount; ++o)
            QVERIFY2(!f.menu.outputEntries[size_t(o)][0]->isVisible(), qPrintable(QString::number(o)));
    }

    void timerCaptionsFollowTheTimers()
    {
        Fixture f;
        f.menu.PopupMenu1Popup();
        QCOMPARE(f.menu.monoEntries[0][12]->text(), QStringLiteral("T8 = 00 min. 00 sek."));
        // StoreTimer(index, minutes, seconds): timer index 7 is T8, so its caption reads 02 min.
        // 05 sek.; index 0 is T1.
        f.memory.StoreTimer(7, 2, 5);
        f.memory.StoreTimer(0, 1, 30);
        f.menu.PopupMenu1Popup();
        for (int o = 0; o < Mem::OutputCount; ++o) {
            QCOMPARE(f.menu.monoEntries[size_t(o)][12]->text(), QStringLiteral("T8 = 02 min. 05 sek."));
            QCOMPARE(f.menu.monoEntries[size_t(o)][5]->text(), QStringLiteral("T1 = 01 min. 30 sek."));
        }
    }

    void outputsUsedByTheListAreDisabled()
    {
        Fixture f;
        f.menu.BRAK1->setEnabled(true);
        // The list values 0x04 (output index 0) and 0x41 = 2 * 32 + 1 (output index 2) disable
        // OUT1 and OUT3, while BRAK keeps its state.
        f.menu.SetOutputItemsEnabled({ { QString(), 0x04 }, { QString(), 0x41 } });
        QList<bool> enabled;
        for (const QMenu* o : f.menu.outputMenus)
            enabled << o->menuAction()->isEnabled();
        QCOMPARE(enabled, QList<bool>({ false, true, false, true, true, true, true, true }));
        QVERIFY(f.menu.BRAK1->isEnabled());
        // Called with no list, it enables every output again.
        f.menu.SetOutputItemsEnabled();
        for (const QMenu* o : f.menu.outputMenus)
            QVERIFY(o->menuAction()->isEnabled());
    }

    void modes_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("mode");
        // 0 is add mode, 1 to 8192 are addresses and 8193 upward are edit targets, EditTarget(0)
        // included.
        QTest::newRow("0 add") << 0 << int(AssignmentMenu::Mode::Add);
        QTest::newRow("1 address") << 1 << int(AssignmentMenu::Mode::Address);
        QTest::newRow("8192 address") << 8192 << int(AssignmentMenu::Mode::Address);
        QTest::newRow("8193 edit") << 8193 << int(AssignmentMenu::Mode::Edit);
        QTest::newRow("edit of 0") << AssignmentMenu::EditTarget(0) << int(AssignmentMenu::Mode::Edit);
    }
    void modes()
    {
        QFETCH(int, target);
        QFETCH(int, mode);
        QCOMPARE(int(AssignmentMenu::ModeOf(target)), mode);
        // The last address is past the image: no value, and no range error.
        Fixture f;
        f.menu.setTarget(target);
        // 8192 counts as an address yet lies past the image, so setTarget must not range-fail and
        // currentValue is empty.
        if (target == 8192)
            QVERIFY(!f.menu.currentValue());
    }

    void chosenFromTheKeyboard()
    {
        Fixture f;
        // The byte is 0, so the menu opens with BRAK marked and the key walk starts from a known
        // state.
        f.memory.cfg(Mem::DetectorActions) = 0;
        f.menu.setTarget(Mem::DetectorActions);
        f.menu.setBrakVisible(true);
        QSignalSpy spy(&f.menu, &AssignmentMenu::chosen);
        f.menu.popup(QPoint(100, 100));
        QTRY_VERIFY(f.menu.isVisible());
        // BRAK, OUT1, OUT 2; into OUT 2 (ON), down to MONO, into it (PULS),
        // down to T1 and choose it.
        for (Qt::Key k : { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down,
                 Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                 Qt::Key_Down, Qt::Key_Down, Qt::Key_Return })
            key(k);
        QTRY_COMPARE(spy.size(), 1);
        // The walk ends on OUT 2, MONO, T1, which is value 0x29 = 1 * 32 + 9.
        QCOMPARE(spy[0][0].value<uint8_t>(), uint8_t(0x29));
        QTRY_VERIFY(!f.menu.isVisible());

        // Escape closes without a choice.
        f.menu.popup(QPoint(100, 100));
        QTRY_VERIFY(f.menu.isVisible());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!f.menu.isVisible());
        // Escape adds no emission, so the count stays at the one from the keyboard choice.
        QCOMPARE(spy.size(), 1);
    }
};

QTEST_MAIN(TestAssignmentMenu)
#include "tst_assignmentmenu.moc"
