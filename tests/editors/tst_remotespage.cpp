#include "config/controllermemory.h"
#include "config/keyassignments.h"
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/assignmentmenu.h"
#include "editors/keypictures.h"
#include "editors/remotespage.h"
#include "engineharness.h"
#include "status/livestatus.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{
constexpr uint8_t Out1Pulse = 0x04;
constexpr uint8_t Out3On = 0x41;
constexpr uint8_t Out5Off = 0x82;

int keyTable(int remote, int key)
{
    return Mem::KeyTable + remote * Mem::KeysPerRemote + key;
}
int pool(int entry)
{
    return Mem::AssignmentPool + 2 * entry;
}

// A page on fresh objects, shown so that selection and focus work as for a user.
struct Fixture {
    EngineHarness h;
    NamesStore names;
    LiveStatus live;
    QTemporaryDir dir;
    Settings settings { dir.filePath(QStringLiteral("s.ini")) };
    std::unique_ptr<RemotesPage> page;

    Fixture()
    {
        page = std::make_unique<RemotesPage>(
            PageContext { h.memory, names, h.identity, h.engine, live, settings, h.host });
        page->resize(1000, 700);
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    ControllerMemory& m() { return h.memory; }
    void setRemote(int remote, uint32_t serial, uint8_t link = 0)
    {
        WriteSerial(serial, m().ConfigImage, Mem::RemoteSerials + 4 * remote);
        m().cfg(Mem::RemoteLinkTable + remote) = link;
    }
    void setKey(int remote, int key, std::initializer_list<uint8_t> values)
    {
        const std::vector<uint8_t> v(values);
        QCOMPARE(StoreKeyAssignments(m(), remote, key, v), int(v.size()));
    }
    // The grid's current cell, as a click would make it.
    void select(int col, int row)
    {
        page->refresh();
        page->SG_plt->setCurrentCell(col, row);
        QCOMPARE(page->SG_plt->currentCol(), col);
        QCOMPARE(page->SG_plt->currentRow(), row);
    }
    QModelIndex cell(int col, int row) const { return page->SG_plt->model()->index(row, col); }
    QString text(int col, int row) const { return cell(col, row).data(Qt::DisplayRole).toString(); }
    QColor foreground(int col, int row) const
    {
        const QVariant v = cell(col, row).data(Qt::ForegroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    bool changed(int col, int row) const { return cell(col, row).data(GridModel::ChangedRole).toBool(); }
    QList<uint8_t> listValues() const
    {
        QList<uint8_t> v;
        for (int i = 0; i < page->LB_outs->count(); ++i)
            v << uint8_t(page->LB_outs->item(i)->data(Qt::UserRole).toUInt());
        return v;
    }
    // The menu as the page opened it, then the entry chosen.
    void choose(QAction* entry)
    {
        QTRY_VERIFY(page->PopupMenu1->isVisible());
        entry->trigger();
        page->PopupMenu1->close();
    }
    QStringList linkEntries() const
    {
        QStringList t;
        for (QAction* a : page->PopupMenu4->actions())
            t << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return t;
    }
};

} // namespace

class TestRemotesPage : public QObject
{
    Q_OBJECT

private slots:
    void sidePanelCaption_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("named, key 1+2") << 8 << "Brama"
                                        << "Pilot nr5\n\"Brama\"\nklawisz: 1+2";
        QTest::newRow("unnamed, key 3") << 6 << ""
                                        << "Pilot nr5\nklawisz: 3";
        QTest::newRow("not a key column") << 2 << "Brama"
                                          << "";
    }
    void sidePanelCaption()
    {
        QFETCH(int, col);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Fixture f;
        f.setRemote(4, 5555);
        f.names.SetName(KindRemote, 5555, name);
        f.select(col, 5);
        QCOMPARE(f.page->Label_btn->text(), caption);
        QCOMPARE(f.page->Button_usun->isEnabled(), col >= 4);
    }

    // Two outputs on key 1 of remote 1 through the buttons and the menu, then
    // the first deleted: the image, the cell and the list agree at each step.
    void addTwoThenDeleteFirst()
    {
        Fixture f;
        f.setRemote(0, 1234567);
        f.m().ModuleCopy = f.m().ConfigImage;
        f.select(4, 1);
        QVERIFY(f.page->Button_dodaj->isEnabled());
        QVERIFY(!f.page->Button_edit->isEnabled());

        QTest::keyClick(f.page->SG_plt, Qt::Key_Insert);
        QVERIFY(!f.page->PopupMenu1->BRAK1->isVisible());
        f.choose(f.page->PopupMenu1->monoEntries[0][0]); // OUT1 PULS
        f.page->Button_dodaj->click();
        // An output the key already uses cannot be added again.
        QVERIFY(!f.page->PopupMenu1->outputMenus[0]->menuAction()->isEnabled());
        f.choose(f.page->PopupMenu1->outputEntries[2][1]); // OUT3 ON

        QCOMPARE(f.m().cfg(keyTable(0, 0)), Out1Pulse);
        QCOMPARE(f.m().cfg(pool(0)), uint8_t(0x00));
        QCOMPARE(f.m().cfg(pool(0) + 1), Out3On);
        QCOMPARE(f.text(4, 1), QStringLiteral("OUT1,3 "));
        QVERIFY(f.changed(4, 1));
        QVERIFY(!f.changed(5, 1));
        QCOMPARE(f.listValues(), (QList<uint8_t> { Out1Pulse, Out3On }));
        QCOMPARE(f.page->LB_outs->currentRow(), 1);
        QVERIFY(f.page->Button_edit->isEnabled());

        f.page->LB_outs->setCurrentRow(0);
        f.page->Button_usun->click();
        QCOMPARE(f.m().cfg(keyTable(0, 0)), Out3On);
        QCOMPARE(f.m().cfg(pool(0) + 1), uint8_t(0));
        QCOMPARE(f.listValues(), QList<uint8_t> { Out3On });
        QCOMPARE(f.page->LB_outs->currentRow(), 0);
    }

    // Edit mode may repeat an output; BRAK in edit mode deletes the item.
    void editAndBrak()
    {
        Fixture f;
        f.setRemote(0, 1);
        f.setKey(0, 2, { Out1Pulse, Out3On });
        f.select(6, 1);
        QCOMPARE(f.page->LB_outs->currentRow(), 1);
        f.page->Button_edit->click();
        QVERIFY(f.page->PopupMenu1->BRAK1->isVisible());
        QCOMPARE(f.page->PopupMenu1->target(), AssignmentMenu::EditTarget(Out3On));
        f.choose(f.page->PopupMenu1->outputEntries[0][1]); // OUT1 ON
        QCOMPARE(f.listValues(), (QList<uint8_t> { Out1Pulse, 0x01 }));
        QCOMPARE(f.m().cfg(pool(0) + 1), uint8_t(0x01));

        f.page->LB_outs->setCurrentRow(0);
        f.page->Button_edit->click();
        f.choose(f.page->PopupMenu1->BRAK1);
        QCOMPARE(f.listValues(), QList<uint8_t> { 0x01 });
        QCOMPARE(f.m().cfg(keyTable(0, 2)), uint8_t(0x01));
    }

    // Pool arithmetic as the buttons see it, and an add from the context
    // menu that finds no room: it must neither appear stored nor be stored.
    void fullPool()
    {
        Fixture f;
        f.setRemote(0, 1);
        f.setRemote(1, 2);
        f.setKey(0, 0, { Out1Pulse });
        f.setKey(0, 1, { Out1Pulse });
        for (int j = 0; j < 99; ++j) {
            f.m().cfg(pool(j)) = 5 * 32 + 31;
            f.m().cfg(pool(j) + 1) = Out5Off;
        }
        f.select(4, 1);
        QVERIFY(f.page->Button_dodaj->isEnabled());
        f.page->Button_dodaj->click();
        f.choose(f.page->PopupMenu1->outputEntries[2][1]);
        QCOMPARE(f.listValues(), (QList<uint8_t> { Out1Pulse, Out3On }));
        QCOMPARE(f.m().cfg(pool(99) + 1), Out3On);
        QVERIFY(!f.page->Button_dodaj->isEnabled());

        f.select(5, 1); // another key holding one assignment
        QVERIFY(!f.page->Button_dodaj->isEnabled());
        f.select(6, 1); // an empty key still takes one, into the key table
        QVERIFY(f.page->Button_dodaj->isEnabled());

        // "Edytuj" is enabled on key 2 and its context menu opens the menu
        // with the add target the last opening left.
        f.select(5, 1);
        QVERIFY(f.page->Button_edit->isEnabled());
        QCOMPARE(f.page->PopupMenu1->target(), AssignmentMenu::AddTarget);
        const MemoryImage before = f.m().ConfigImage;
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(f.page->Button_edit, &menuKey);
        f.choose(f.page->PopupMenu1->outputEntries[3][1]);
        QCOMPARE(f.listValues(), QList<uint8_t> { Out1Pulse });
        QVERIFY(f.m().ConfigImage == before);
        QCOMPARE(f.text(5, 1), QStringLiteral("OUT1, PULS"));
    }

    // Eight is the most a key holds, whichever way the menu was opened.
    void ninthFromContextMenuRefused()
    {
        Fixture f;
        f.setRemote(0, 1);
        f.setKey(0, 3, { 0x01, 0x21, 0x41, 0x61, 0x81, 0xA1, 0xC1, 0xE1 });
        f.select(7, 1);
        QCOMPARE(f.page->LB_outs->count(), 8);
        QVERIFY(!f.page->Button_dodaj->isEnabled());
        const MemoryImage before = f.m().ConfigImage;
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(f.page->Button_edit, &menuKey);
        f.choose(f.page->PopupMenu1->outputEntries[0][2]);
        QCOMPARE(f.page->LB_outs->count(), 8);
        QVERIFY(f.m().ConfigImage == before);
    }

    void linkedRemote()
    {
        Fixture f;
        f.setRemote(0, 1111);
        f.setRemote(1, 2222, 1);
        f.setKey(0, 0, { Out1Pulse, Out3On });
        f.m().ModuleCopy = f.m().ConfigImage;
        f.m().cfg(keyTable(0, 0)) = Out5Off; // remote 1's own cell is changed
        f.select(4, 2);
        QCOMPARE(f.text(4, 2), f.text(4, 1));
        QCOMPARE(f.foreground(4, 2), GridColors::Gray);
        QVERIFY(f.changed(4, 1));
        QVERIFY(!f.changed(4, 2));
        QCOMPARE(f.listValues(), (QList<uint8_t> { Out5Off, Out3On }));
        QCOMPARE(f.page->LB_outs->currentRow(), -1);
        QVERIFY(!f.page->LB_outs->isEnabled());
        for (QPushButton* b : { f.page->Button_dodaj, f.page->Button_edit, f.page->Button_usun })
            QVERIFY(!b->isEnabled());
        QVERIFY(f.page->BB_uplt->isEnabled());

        // Remote 1 stays while remote 2 uses it, and may go once remote 2 is gone.
        f.select(4, 1);
        QVERIFY(f.page->LB_outs->isEnabled());
        QVERIFY(!f.page->BB_uplt->isEnabled());
        f.setRemote(1, 0, 1);
        f.select(4, 1);
        QVERIFY(f.page->BB_uplt->isEnabled());

        // A source that is linked itself gives nothing: empty cells, its number silver.
        f.setRemote(1, 2222, 1);
        f.m().cfg(Mem::RemoteLinkTable + 0) = 3;
        f.select(4, 2);
        QCOMPARE(f.text(4, 2), QString());
        QCOMPARE(f.text(3, 2), QStringLiteral("1"));
        QCOMPARE(f.foreground(3, 2), GridColors::Silver);
        QCOMPARE(f.page->LB_outs->count(), 0);
    }

    void deleteRemote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<uint32_t>("serial");
        QTest::newRow("yes") << int(MsgAnswer::Yes) << 0u;
        QTest::newRow("no") << int(MsgAnswer::No) << 77u;
    }
    void deleteRemote()
    {
        QFETCH(int, answer);
        QFETCH(uint32_t, serial);
        Fixture f;
        f.setRemote(4, 77, 2);
        f.setRemote(1, 88);
        f.setKey(4, 0, { Out1Pulse });
        f.h.host.answers << MsgAnswer(answer);
        f.select(2, 5);
        QVERIFY(f.page->BB_uplt->isEnabled());
        f.page->BB_uplt->click();
        QCOMPARE(f.h.host.messages.size(), 1);
        QCOMPARE(f.h.host.messages[0].text, QString::fromUtf8("Usunąć urządzenie: Pilot nr 5 ?"));
        QCOMPARE(ReadSerial(f.m().ConfigImage, Mem::RemoteSerials + 16), serial);
        // Link byte and key table stay.
        QCOMPARE(f.m().cfg(Mem::RemoteLinkTable + 4), uint8_t(2));
        QCOMPARE(f.m().cfg(keyTable(4, 0)), Out1Pulse);
        QCOMPARE(f.page->BB_uplt->isEnabled(), serial != 0);
    }

    // A number typed into "Konf." purges that remote's own pool entries and
    // no other remote's; the link menu purges nothing, so ORG. there brings
    // the lists back.
    void typedLinkPurgesItsOwnMenuLinkKeeps()
    {
        Fixture f;
        for (int r = 0; r < 5; ++r)
            f.setRemote(r, 100 + r);
        f.setKey(2, 0, { Out1Pulse, Out3On, Out5Off });
        f.setKey(3, 1, { Out3On, Out1Pulse });
        f.setKey(1, 0, { Out5Off, Out3On });

        // Remote 4 borrows through the menu first: its pool entries stay.
        f.select(3, 4);
        QVERIFY(f.page->B_p->isVisible());
        f.page->B_p->click();
        QCOMPARE(f.linkEntries(),
            QStringList({ "ORG. *", "1: pilot nr 1", "2: pilot nr 2", "3: pilot nr 3", "5: pilot nr 5" }));
        f.page->PopupMenu4->actions().at(1)->trigger();
        f.page->PopupMenu4->close();
        QCOMPARE(f.m().cfg(Mem::RemoteLinkTable + 3), uint8_t(1));
        QCOMPARE(f.text(5, 4), QString()); // remote 1's key 2 is empty
        QCOMPARE(f.m().cfg(pool(2) + 1), Out1Pulse); // remote 4's entry kept

        // Typing 5 in remote 3's cell.
        f.select(3, 3);
        QTest::keyClicks(f.page->SG_plt, QStringLiteral("5"));
        QCOMPARE(f.m().cfg(Mem::RemoteLinkTable + 2), uint8_t(5));
        for (int j = 0; j < Mem::PoolEntries; ++j) {
            const int owner = f.m().cfg(pool(j)) & 0x1F;
            if (f.m().cfg(pool(j) + 1) != 0)
                QVERIFY(owner != 2);
        }
        QCOMPARE(f.m().cfg(pool(2) + 1), Out1Pulse); // remote 4 borrows too: its entry stays
        QCOMPARE(f.m().cfg(pool(3) + 1), Out3On);
        QCOMPARE(f.m().cfg(keyTable(2, 0)), Out1Pulse);
        QCOMPARE(f.m().cfg(keyTable(3, 1)), Out3On);
        QCOMPARE(f.text(4, 3), f.text(4, 5));
        QCOMPARE(f.foreground(4, 3), GridColors::Gray);

        // Back to ORG. through the menu: only the first assignments remain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!f.page->SG_plt->inplaceEditor());
        f.select(3, 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QTRY_VERIFY(f.page->PopupMenu4->isVisible());
        // A linked remote (4) is never offered, nor the remote itself.
        QCOMPARE(
            f.linkEntries(), QStringList({ "ORG.", "1: pilot nr 1", "2: pilot nr 2", "5: pilot nr 5 *" }));
        f.page->N0ORG1->trigger();
        f.page->PopupMenu4->close();
        QCOMPARE(f.text(4, 3), QStringLiteral("OUT1, PULS"));
    }

    // A typed link obeys the rules of the link menu. A refused one changes
    // no byte, puts the stored link back into the editor and says why.
    void typedLinkFollowsTheMenuRules_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("link"); // afterwards
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::newRow("a source") << 3 << "5" << 5 << "";
        QTest::newRow("own configuration") << 2 << "0" << 0 << "";
        QTest::newRow("itself") << 3 << "3" << 0 << "Pilot nie może używać konfiguracji samego siebie.";
        QTest::newRow("an empty slot")
            << 3 << "4" << 0 << "Pilot nr 4 nie jest wpisany: nie ma konfiguracji do użycia.";
        QTest::newRow("a remote that borrows")
            << 3 << "2" << 0 << "Pilot nr 2 sam używa konfiguracji innego pilota.";
        QTest::newRow("a remote that lends")
            << 1 << "5" << 0
            << "Konfiguracji tego pilota używa: pilot nr 2.\n"
               "Dopóki tak jest, nie może on używać konfiguracji innego pilota.";
    }
    void typedLinkFollowsTheMenuRules()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(int, link);
        QFETCH(QString, refusal);
        Fixture f;
        // Remote 2 borrows from remote 1 and keeps lists of its own; 4 is empty.
        for (int r : { 0, 1, 2, 4 })
            f.setRemote(r, 100 + r);
        for (int r : { 0, 1, 2, 4 })
            f.setKey(r, 1, { Out1Pulse, Out3On, Out5Off });
        f.m().cfg(Mem::RemoteLinkTable + 1) = 1;
        f.m().ModuleCopy = f.m().ConfigImage;
        const MemoryImage before = f.m().ConfigImage;

        f.select(3, row);
        QTest::keyClicks(f.page->SG_plt, typed);
        const int r = row - 1;
        QCOMPARE(int(f.m().cfg(Mem::RemoteLinkTable + r)), link);
        if (!refusal.isEmpty()) {
            QVERIFY(f.m().ConfigImage == before);
            QTRY_COMPARE(f.h.host.messages.size(), 1);
            QCOMPARE(f.h.host.messages[0].text, refusal);
            QCOMPARE(f.h.host.messages[0].kind, MsgKind::Warning);
            QLineEdit* e = f.page->SG_plt->inplaceEditor();
            QVERIFY(e);
            QCOMPARE(e->text().trimmed(), QString()); // ORG. still, ready to be typed over
            QVERIFY(e->hasSelectedText() || e->text().isEmpty());
            return;
        }
        // Only the edited remote's own entries may go; every other list stays.
        for (int j = 0; j < Mem::PoolEntries; ++j) {
            const size_t a = size_t(pool(j));
            if ((before[a] & 0x1F) != r)
                QCOMPARE(f.m().cfg(int(a) + 1), before[a + 1]);
            else if (link != 0)
                QCOMPARE(f.m().cfg(int(a) + 1), uint8_t(0));
        }
        QCOMPARE(f.m().cfg(keyTable(r, 1)), Out1Pulse);
        QTest::qWait(10);
        QVERIFY(f.h.host.messages.isEmpty());
    }

    // A remote others borrow from cannot be linked itself: the link menu
    // offers nothing but its own configuration and says who borrows.
    void lenderIsOfferedNoLink()
    {
        Fixture f;
        f.setRemote(0, 100);
        f.setRemote(1, 101, 1);
        f.setRemote(2, 102);
        f.setRemote(3, 103, 1);
        f.setKey(0, 0, { Out1Pulse });
        f.select(3, 1);
        QTest::keyClick(f.page->SG_plt, Qt::Key_F4);
        QTRY_VERIFY(f.page->PopupMenu4->isVisible());
        QCOMPARE(f.linkEntries(),
            QStringList({ "ORG. *", "", "Konfiguracji tego pilota używa: pilot nr 2, pilot nr 4" }));
        QVERIFY(!f.page->PopupMenu4->actions().last()->isEnabled());
        f.page->PopupMenu4->close();

        // Once nobody present borrows, remote 1 may take a link.
        f.setRemote(1, 0, 1);
        f.setRemote(3, 0, 1);
        f.select(3, 1);
        f.page->B_p->click();
        QTRY_VERIFY(f.page->PopupMenu4->isVisible());
        QCOMPARE(f.linkEntries(), QStringList({ "ORG. *", "3: pilot nr 3" }));
        f.page->PopupMenu4->actions().last()->trigger();
        f.page->PopupMenu4->close();
        QCOMPARE(f.m().cfg(Mem::RemoteLinkTable), uint8_t(3));
        QCOMPARE(f.text(4, 1), QString()); // remote 3 has no assignment on key 1
    }

    void buttonFollowsRowAndScroll()
    {
        Fixture f;
        f.page->resize(1000, 400);
        f.select(5, 20);
        QTRY_VERIFY(f.page->B_p->isVisible() || f.page->SG_plt->verticalScrollBar()->value() > 0);
        f.page->SG_plt->scrollTo(f.cell(3, 20));
        QTRY_VERIFY(f.page->B_p->isVisible());
        const QRect cell = f.page->SG_plt->cellRect(3, 20);
        QCOMPARE(f.page->B_p->geometry().right(), cell.right());
        QCOMPARE(f.page->B_p->y(), cell.y());
        QCOMPARE(f.page->B_p->property("tag").toInt(), Mem::RemoteLinkTable + 19);

        f.page->SG_plt->verticalScrollBar()->setValue(0);
        QVERIFY(!f.page->B_p->isVisible());
        f.page->SG_plt->scrollTo(f.cell(3, 20));
        QVERIFY(f.page->B_p->isVisible());
        QCOMPARE(f.page->B_p->y(), f.page->SG_plt->cellRect(3, 20).y());
    }

    // Rows, columns and buttons grow with the font.
    void largeFont()
    {
        const QFont normal = QApplication::font();
        QFont big = normal;
        big.setPointSize(14);
        QApplication::setFont(big);
        Fixture f;
        f.setRemote(0, 12345678);
        f.setKey(0, 0, { Out1Pulse, Out3On });
        f.select(4, 1);
        const QFontMetrics fm(f.page->SG_plt->font());
        QVERIFY(f.page->SG_plt->rowHeight(0) >= 14 + fm.height());
        QVERIFY(f.page->SG_plt->rowHeight(1) >= fm.height() + 2);
        for (int col : { 2, 3 })
            QVERIFY(
                f.page->SG_plt->columnWidth(col) >= fm.horizontalAdvance(f.text(col, col == 2 ? 1 : 0)) + 4);
        QVERIFY(f.page->B_p->x() >= f.page->SG_plt->cellRect(3, 1).x() + fm.horizontalAdvance(f.text(3, 1)));
        QVERIFY(f.page->BB_uplt->width()
            >= QFontMetrics(f.page->BB_uplt->font()).horizontalAdvance(f.page->BB_uplt->text()));
        QVERIFY(f.page->grab().save(QStringLiteral(TEST_BUILD_DIR "/remotes_page_14pt.png")));
        QApplication::setFont(normal);
    }

    void headerPictures()
    {
        Fixture f;
        for (int col = 4; col <= 9; ++col) {
            const QPixmap pm = f.cell(col, 0).data(GridModel::PictureRole).value<QPixmap>();
            QCOMPARE(pm.deviceIndependentSize().toSize(), KeyPictureSize(col - 4));
            QCOMPARE(pm.devicePixelRatio(), f.page->SG_plt->devicePixelRatioF());
        }
        QCOMPARE(KeyPictureSize(4), QSize(27, 13));
        QCOMPARE(KeyPictureSize(0), QSize(16, 13));
        QCOMPARE(f.text(8, 0), QStringLiteral("1+2"));

        const QString shot = QStringLiteral(TEST_BUILD_DIR "/remotes_page.png");
        f.setRemote(0, 1234567);
        f.names.SetName(KindRemote, 1234567, QStringLiteral("Brama"));
        f.setKey(0, 0, { Out1Pulse, Out3On });
        f.setKey(0, 4, { Out5Off });
        f.setRemote(1, 7654321, 1);
        f.select(4, 1);
        QVERIFY(f.page->grab().save(shot));
    }
};

QTEST_MAIN(TestRemotesPage)
#include "tst_remotespage.moc"
