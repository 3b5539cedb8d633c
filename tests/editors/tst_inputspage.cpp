/*
 * Tests the page that edits the inputs grid (SG_INs) and the sirens grid (SG_syg) straight into
 * ControllerMemory's ConfigImage. Cells are marked as changed wherever the image differs from
 * ModuleCopy. Each test builds a Fixture holding an EngineHarness with a fake port. It seeds two
 * siren serials, accepts the whole configuration area so nothing starts changed, and installs a
 * progress callback. Typing goes through type(), which opens the cell's editor with the first key
 * and checks memory after every key. The deletion tests drive the engine's tick and the
 * controller's reply from inside that progress callback, as if the dialog were open.
 */
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/inputspage.h"
#include "engineharness.h"
#include "gridcells.h"
#include "status/livestatus.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Serials of the two sirens the controller holds. Serials take four bytes each, so slot 2 starts
// at SirenSerials + 4.
constexpr uint32_t Siren1 = 4100001;
constexpr uint32_t Siren2 = 4100002;

// A page on a command engine with a fake port, shown and active so that
// focus moves as for a user. Siren 1 and 2 are held by the controller.
struct Fixture {
    QTemporaryDir dir;
    EngineHarness h;
    NamesStore names;
    LiveStatus live;
    // dir is declared before settings, so the temporary directory exists when the settings file
    // path is built. Tests never touch a real settings file.
    Settings settings { dir.filePath(QStringLiteral("settings.ini")) };
    // Stands in for the progress dialog: runs while it would be open.
    std::function<void()> whileProgress;
    QStringList progressCaptions;
    // page is declared last and so destroyed first, before the members its context refers to and
    // before the callback that captures this.
    std::unique_ptr<InputsPage> page;

    Fixture()
    {
        WriteSerial(Siren1, h.memory.ConfigImage, Mem::SirenSerials);
        WriteSerial(Siren2, h.memory.ConfigImage, Mem::SirenSerials + 4);
        // Accepting the whole area copies the image into ModuleCopy, so the seeded serials count
        // as held by the controller and not as changes.
        h.memory.AcceptWritten(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        names.AddDefaultNames();
        PageContext context { h.memory, names, h.identity, h.engine, live, settings, h.host, false,
            [this](const QString& caption) {
                progressCaptions << caption;
                if (whileProgress)
                    whileProgress();
            } };
        // The page is shown and made active so that focus and key events behave as for a user.
        page = std::make_unique<InputsPage>(context);
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    void connect()
    {
        // Both flags are set directly. Deleting needs a connection and a completed read, as
        // deleteButtonState shows.
        h.engine.Conn.Connected = true;
        h.engine.Transfer.DataLoaded = true;
        page->refresh();
    }
    // Connected and read, the siren row current, Yes to the question.
    void armDelete(int row)
    {
        connect();
        page->SG_syg->setCurrentCell(2, row);
        // The queued Yes is consumed by the confirmation that the delete button asks.
        h.host.answers = { MsgAnswer::Yes };
    }
    // The model takes row before column; every helper here takes column first.
    QModelIndex index(GridView* grid, int col, int row) const { return grid->model()->index(row, col); }
    QString text(GridView* grid, int col, int row) const { return index(grid, col, row).data().toString(); }
    bool changed(GridView* grid, int col, int row) const
    {
        return index(grid, col, row).data(Qt::BackgroundRole).value<QBrush>().color() == GridColors::Changed;
    }
    bool editable(GridView* grid, int col, int row) const
    {
        return grid->model()->flags(index(grid, col, row)) & Qt::ItemIsEditable;
    }
    // Reads the image byte as an int so it compares directly against the table values.
    int at(int address) const { return h.memory.cfg(address); }
    // Opens the cell's editor with the first character and types the rest;
    // after each character, check() sees the state.
    void type(GridView* grid, int col, int row, const QString& keys, const std::function<void(int)>& check)
    {
        grid->setFocus();
        grid->setCurrentCell(col, row);
        for (int i = 0; i < keys.size(); ++i) {
            if (i == 0) {
                // The first character goes to the grid and must open an editor. If it does not,
                // QVERIFY returns from type() before check() runs.
                QTest::keyClick(grid, keys.at(0).toLatin1());
                QVERIFY(grid->inplaceEditor());
            } else {
                QTest::keyClick(grid->inplaceEditor(), keys.at(i).toLatin1());
            }
            check(i);
        }
    }
};

} // namespace

class TestInputsPage : public QObject
{
    Q_OBJECT

private slots:
    // Every intermediate text is stored; the total is clamped, then rounded
    // to tens with halves to the even multiple.
    void sirenTimeTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // seconds after each key
        QTest::addColumn<QString>("shown");

        // For "250", "2" stores 2 minutes (120 s). "25" reads as 2 min 5 s, which is 125 and
        // rounds, half to even, to 120. "250" gives 2 min 50 s, which is 170.
        QTest::newRow("2 min. 50 sek.") << "250"
                                        << "120 120 170"
                                        << "2 min. 50 sek.";
        // Every intermediate value below 10 seconds is raised to 10, so all three keys store 10.
        QTest::newRow("5 s raised to 10") << "005"
                                          << "10 10 10"
                                          << "0 min. 10 sek.";
        QTest::newRow("3 min 30 s capped") << "330"
                                           << "180 180 180"
                                           << "3 min. 00 sek.";
        // For "125", "12" reads as 62 and rounds down to 60. "125" reads as 85; a half goes to the
        // even ten, so it becomes 80. "135" reads as 95 and goes up to 100 the same way.
        QTest::newRow("85 s down to 80") << "125"
                                         << "60 60 80"
                                         << "1 min. 20 sek.";
        QTest::newRow("95 s up to 100") << "135"
                                        << "60 60 100"
                                        << "1 min. 40 sek.";
        QTest::newRow("15 s up to 20") << "015"
                                       << "10 10 20"
                                       << "0 min. 20 sek.";
        QTest::newRow("25 s down to 20") << "025"
                                         << "10 10 20"
                                         << "0 min. 20 sek.";
        QTest::newRow("35 s up to 40") << "035"
                                       << "10 10 40"
                                       << "0 min. 40 sek.";
    }

    void sirenTimeTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Fixture f;
        // Siren times take two bytes per siren, minutes then seconds. Siren 3 is row 3 of column
        // 5.
        const int a = Mem::SirenTimes + 2 * 2; // siren 3
        f.h.memory.cfg(a) = 1;
        f.h.memory.cfg(a + 1) = 30;
        // Accepting the starting 1:30 means only a different final value turns the cell to the
        // changed colour.
        f.h.memory.AcceptWritten(a, 2);
        GridView* g = f.page->SG_syg;
        QCOMPARE(g->model()->index(3, 5).data(Qt::EditRole).toString(), QStringLiteral("1 min. 30 sek."));
        const QStringList expected = stored.split(u' ');
        f.type(g, 5, 3, typed, [&](int i) {
            const int total = expected.at(i).toInt();
            QCOMPARE(f.at(a), total / 60);
            QCOMPARE(f.at(a + 1), total % 60);
        });
        QCOMPARE(f.text(g, 5, 3), shown);
        QCOMPARE(f.changed(g, 5, 3), shown != QStringLiteral("1 min. 30 sek."));
        // The bytes of sirens 2 and 4 stay at zero, so each write touches exactly its own two
        // bytes.
        QCOMPARE(f.at(a + 2), 0); // siren 4 untouched
        QCOMPARE(f.at(a - 1), 0);
    }

    // Texts the editor can hand over, including odd ones.
    void sirenTimeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");

        QTest::newRow("full") << "2 min. 50 sek." << 2 << 50;
        // 65 s rounds half to even, 6.5 tens down to 60, stored as 1 and 0. Blank or empty fields
        // count as zero and are raised to the 10-second minimum.
        QTest::newRow("65 s to 60") << "1 min. 5  sek." << 1 << 0;
        QTest::newRow("only minutes") << "  min.    sek." << 0 << 10;
        QTest::newRow("empty") << "" << 0 << 10;
        // 639 s and an 11-digit seconds value both end at the 180-second cap, 3 minutes and 0
        // seconds.
        QTest::newRow("largest") << "9 min. 99 sek." << 3 << 0;
        QTest::newRow("huge seconds") << "0 min. 99999999999 sek." << 3 << 0;
        // 45 s is 4.5 tens and goes down to the even 40.
        QTest::newRow("blank minutes") << "  min. 45 sek." << 0 << 40;
    }

    void sirenTimeTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        Fixture f;
        // Hands a text straight to the page's edit handler for column 5 of row 4, which is siren
        // 4's bytes at SirenTimes + 6 and + 7.
        f.page->SG_sygSetEditText(5, 4, text);
        QCOMPARE(f.at(Mem::SirenTimes + 6), minutes);
        QCOMPARE(f.at(Mem::SirenTimes + 7), seconds);
    }

    // Any printable key toggles its own bit; the other bits stay as they are.
    void triggerBits()
    {
        Fixture f;
        // Siren 2's trigger byte: bit 0 is IN1 in column 3 and bit 1 is IN2 in column 4. 0x84 has
        // both clear, and bits 2 and 7 must survive every toggle.
        const int a = Mem::SirenInputs + 1;
        f.h.memory.cfg(a) = 0x84;
        f.h.memory.AcceptWritten(a, 1);
        GridView* g = f.page->SG_syg;
        QCOMPARE(f.text(g, 3, 2), QString());
        QCOMPARE(f.text(g, 4, 2), QString());
        g->setFocus();
        g->setCurrentCell(3, 2);
        QTest::keyClick(g, Qt::Key_A);
        // A letter sets bit 0, 0x84 to 0x85; then "7" in column 4 sets bit 1, giving 0x87.
        QCOMPARE(f.at(a), 0x85);
        QCOMPARE(f.text(g, 3, 2), CheckText);
        QVERIFY(g->model()->index(2, 3).data(GridModel::CheckRole).toBool());
        QVERIFY(f.changed(g, 3, 2));
        QVERIFY(!f.changed(g, 4, 2)); // only bit 1 counts for IN2
        g->setCurrentCell(4, 2);
        QTest::keyClick(g, Qt::Key_7);
        QCOMPARE(f.at(a), 0x87);
        QCOMPARE(f.text(g, 4, 2), CheckText);
        g->setCurrentCell(3, 2);
        QTest::keyClick(g, Qt::Key_Space);
        // Space clears bit 0 again, giving 0x86. IN1 is back at the accepted value, so its cell is
        // no longer changed.
        QCOMPARE(f.at(a), 0x86);
        QVERIFY(!f.changed(g, 3, 2));
        // A double click on the current cell toggles as a key does.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 4, 2));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 4, 2));
        // The double click clears bit 1, returning to the accepted 0x84, and opens no editor.
        QCOMPARE(f.at(a), 0x84);
        QCOMPARE(g->inplaceEditor(), nullptr);
    }

    // Only printable keys toggle IN1/IN2: keys that end, leave or erase never do.
    void triggerControlKeysChangeNothing_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        // Two columns times five keys give ten rows, named for example "Enter, IN1".
        for (int col : { 3, 4 })
            for (auto [key, name] : { std::pair { Qt::Key_Return, "Enter" }, { Qt::Key_Escape, "Escape" },
                     { Qt::Key_Backspace, "Backspace" }, { Qt::Key_Tab, "Tab" },
                     { Qt::Key_Delete, "Delete" } })
                QTest::addRow("%s, IN%d", name, col - 2) << col << int(key);
    }
    void triggerControlKeysChangeNothing()
    {
        QFETCH(int, col);
        QFETCH(int, key);
        Fixture f;
        const int a = Mem::SirenInputs;
        // 0x85 has bit 0 set and bit 1 clear, so a wrong toggle in either column would show.
        f.h.memory.cfg(a) = 0x85;
        f.h.memory.AcceptWritten(a, 1);
        GridView* g = f.page->SG_syg;
        g->setFocus();
        g->setCurrentCell(col, 1);
        QTest::keyClick(g, Qt::Key(key));
        QCOMPARE(f.at(a), 0x85);
        QVERIFY(!f.changed(g, col, 1));
        QCOMPARE(g->inplaceEditor(), nullptr);
    }

    void signallingTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("codes"); // after each key
        QTest::addColumn<QString>("shown");

        // The typed number picks a position in inFn, not a raw code. "1" gives position 1, code 2,
        // and "14" gives position 14, code 28.
        QTest::newRow("14") << "14"
                            << "2 28"
                            << "14: Sygn. zał./wył. czuw. (akust.+opt.)";
        // Position 15 of inFn holds 0, so "15" ends as BRAK.
        QTest::newRow("15 is none") << "15"
                                    << "2 0"
                                    << "0: BRAK";
        QTest::newRow("7") << "7"
                           << "10"
                           << "7: Dźwięk A + opt.";
        QTest::newRow("06") << "06"
                            << "0 8"
                            << "6: Sygn. optyczna";
        // "9" gives position 9, code 12, and "99" lies beyond the table and stores 0.
        QTest::newRow("99") << "99"
                            << "12 0"
                            << "0: BRAK";
    }

    void signallingTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, codes);
        QFETCH(QString, shown);
        Fixture f;
        // IN2's signalling byte, row 2 of column 3. Code 4 sits at position 3 of inFn, hence the
        // text "3: Dźwięk C".
        const int a = Mem::InputSignals + 1;
        f.h.memory.cfg(a) = 4;
        f.h.memory.AcceptWritten(a, 1);
        GridView* g = f.page->SG_INs;
        QCOMPARE(f.text(g, 3, 2), QStringLiteral("3: Dźwięk C"));
        const QStringList expected = codes.split(u' ');
        f.type(g, 3, 2, typed, [&](int i) { QCOMPARE(f.at(a), expected.at(i).toInt()); });
        QCOMPARE(f.text(g, 3, 2), shown);
        QVERIFY(f.changed(g, 3, 2));
        QCOMPARE(f.at(a - 1), 0); // IN1 untouched
    }

    // NO/NC, priority and supervision: space toggles, the byte becomes 1 or 0.
    void toggles_data()
    {
        QTest::addColumn<bool>("sirens");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QString>("texts"); // before, after one space, after two

        // Contact types of IN1 and IN2 are consecutive bytes from ContactTypes + ContactIn1. Any
        // nonzero value reads as NC or as a check, and a space then writes 0 or 1.
        QTest::newRow("contact 7") << false << 2 << 1 << int(Mem::ContactTypes + Mem::ContactIn1) << 7
                                   << "NC NO NC";
        QTest::newRow("contact IN2") << false << 2 << 2 << int(Mem::ContactTypes + Mem::ContactIn1 + 1) << 0
                                     << "NO NC NO";
        QTest::newRow("priority 5") << false << 4 << 2 << int(Mem::InputPriorities + 1) << 5 << "X - X";
        QTest::newRow("supervision") << true << 6 << 4 << int(Mem::SirenSupervision + 3) << 0 << "- X -";
    }

    void toggles()
    {
        QFETCH(bool, sirens);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, address);
        QFETCH(int, initial);
        QFETCH(QString, texts);
        Fixture f;
        f.h.memory.cfg(address) = uint8_t(initial);
        f.h.memory.AcceptWritten(address, 1);
        GridView* g = sirens ? f.page->SG_syg : f.page->SG_INs;
        const QStringList t = texts.split(u' ');
        // Maps the table's shorthand to cell text: X is the check mark, "-" an empty cell,
        // anything else literal.
        const auto shown = [&](int i) {
            const QString s = t.at(i);
            return s == QStringLiteral("X") ? CheckText : s == QStringLiteral("-") ? QString() : s;
        };
        QCOMPARE(f.text(g, col, row), shown(0));
        g->setFocus();
        g->setCurrentCell(col, row);
        for (int i = 1; i <= 2; ++i) {
            QTest::keyClick(g, Qt::Key_Space);
            QCOMPARE(f.text(g, col, row), shown(i));
            // After each space the byte is exactly 1 for a check or NC, and 0 otherwise.
            QCOMPARE(f.at(address), shown(i) == CheckText || shown(i) == QStringLiteral("NC") ? 1 : 0);
        }
        QCOMPARE(f.changed(g, col, row), initial > 1); // 7 or 5 reads as on but differs from 1
        QTest::keyClick(g, Qt::Key_B); // other keys leave the flag alone
        QCOMPARE(f.text(g, col, row), shown(2));
        QCOMPARE(g->inplaceEditor(), nullptr);
        // A double click on the current cell is a space.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, col, row));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, col, row));
        QCOMPARE(f.text(g, col, row), shown(1));
    }

    void signallingMenu()
    {
        Fixture f;
        InputsPage& p = *f.page;
        const QList<QAction*> entries = p.PopupMenu2->actions();
        // Sixteen entries: the first is N0brak1, kept hidden. Entry k shows position k - 1 of inFn
        // with that number as its label, so entry 7 is "6: ..." holding code 8.
        QCOMPARE(entries.size(), 16);
        QCOMPARE(entries.first(), p.N0brak1);
        QVERIFY(!p.N0brak1->isVisible());
        QCOMPARE(p.N0brak1->text(), QStringLiteral("0: BRAK"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("0: BRAK"));
        QCOMPARE(entries.at(7)->text(), QStringLiteral("6: Sygn. optyczna"));
        QCOMPARE(entries.at(7)->data().toInt(), 8);
        QCOMPARE(entries.at(15)->text(), QStringLiteral("14: Sygn. zał./wył. czuw. (akust.+opt.)"));
        QCOMPARE(QList<int>(p.inFn.begin(), p.inFn.begin() + 16),
            QList<int>({ 0, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 20, 24, 28, 0 }));
        QCOMPARE(p.InputMenuIndex(28), 14);
        QCOMPARE(p.InputMenuIndex(10), 7);
        // InputMenuIndex returns a code's position in inFn, and 0 for a value that is not in the
        // table.
        QCOMPARE(p.InputMenuIndex(7), 0); // not a signalling code

        // "..." floats over the right end of the current row's signalling cell.
        GridView* g = p.SG_INs;
        // Clicking column 1 of row 2 makes that row current, which places B_2 over its signalling
        // cell.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 1, 2));
        QVERIFY(p.B_2->isVisible());
        // The cell rectangle is moved by the grid's position into the coordinates of the page,
        // where B_2's geometry is measured.
        const QRect cell = g->cellRect(3, 2).translated(g->pos());
        QCOMPARE(p.B_2->geometry().right(), cell.right() + 2);
        QCOMPARE(p.B_2->y(), cell.top() + 2);

        QTest::mouseClick(p.B_2, Qt::LeftButton);
        QTRY_VERIFY(p.PopupMenu2->isVisible());
        entries.at(13)->trigger(); // "12: Sygn. zał./wył. czuw. (akust.)"
        // Entry 13 holds position 12 of inFn, code 20, and only IN2's byte receives it.
        QCOMPARE(f.at(Mem::InputSignals + 1), 20);
        QCOMPARE(f.at(Mem::InputSignals), 0);
        QCOMPARE(f.text(g, 3, 2), QStringLiteral("12: Sygn. zał./wył. czuw. (akust.)"));
        QVERIFY(f.changed(g, 3, 2));
        p.PopupMenu2->hide();

        // The menu key opens it for the current row too.
        g->setFocus();
        g->setCurrentCell(4, 1);
        QTest::keyClick(g, Qt::Key_Menu);
        QTRY_VERIFY(p.PopupMenu2->isVisible());
        // Entry 2 holds position 1, code 2, written to IN1 because row 1 is current; the current
        // column does not matter.
        entries.at(2)->trigger(); // "1: Dźwięk A"
        QCOMPARE(f.at(Mem::InputSignals), 2);
        p.PopupMenu2->hide();
    }

    // The serial of a siren the controller holds is not edited, only deleted.
    void serialCell()
    {
        Fixture f;
        GridView* g = f.page->SG_syg;
        // Row 2 holds Siren2, which the controller has, so its serial cell is locked. Row 3 is an
        // empty slot and editable, and the trigger column is toggled by keys rather than edited.
        QVERIFY(!f.editable(g, 2, 2));
        QVERIFY(f.editable(g, 2, 3));
        QVERIFY(f.editable(g, 1, 2));
        QVERIFY(f.editable(g, 5, 2));
        QVERIFY(!f.editable(g, 3, 2));
        QCOMPARE(f.text(g, 2, 2), QStringLiteral("4100002"));
        QCOMPARE(f.text(g, 2, 3), QString());
        // The row header pads the slot number to three characters.
        QCOMPARE(f.text(g, 0, 3), QStringLiteral("  3"));
        // An empty slot's time shows in silver until a serial is entered, after which the
        // foreground role is empty again.
        QCOMPARE(
            g->model()->index(3, 5).data(Qt::ForegroundRole).value<QBrush>().color(), GridColors::Silver);

        f.names.SetName(KindSiren, 123, QStringLiteral("Garaż"));
        // The serial is stored as four bytes at slot 3, SirenSerials + 8. It is shown zero-padded
        // to seven digits, and its name is looked up in NamesStore by that serial.
        f.type(g, 2, 3, QStringLiteral("123"), [](int) {});
        QCOMPARE(ReadSerial(f.h.memory.ConfigImage, Mem::SirenSerials + 8), 123u);
        QCOMPARE(f.text(g, 2, 3), QStringLiteral("0000123"));
        QCOMPARE(f.text(g, 1, 3), QStringLiteral("Garaż"));
        QVERIFY(f.changed(g, 2, 3));
        QVERIFY(!f.changed(g, 1, 3)); // names never count as changed
        QVERIFY(g->model()->index(3, 5).data(Qt::ForegroundRole).isNull());
    }

    void names()
    {
        Fixture f;
        GridView* g = f.page->SG_INs;
        f.type(g, 1, 2, QStringLiteral("Brama"), [](int) {});
        QCOMPARE(f.names.NameText(KindInput, 2), QStringLiteral("Brama"));
        // The editor is still open after the first name, and the forty extra characters are cut at
        // 32.
        QTest::keyClicks(g->inplaceEditor(), QString(40, u'x'));
        QCOMPARE(f.names.NameText(KindInput, 2).size(), 32);

        // A siren name needs a serial to be kept under.
        GridView* s = f.page->SG_syg;
        f.type(s, 1, 1, QStringLiteral("Hol"), [](int) {});
        QCOMPARE(f.names.NameText(KindSiren, Siren1), QStringLiteral("Hol"));
        const int before = f.names.count();
        // Slot 4 holds no serial, so a name given to it is dropped and neither names nor memory
        // change.
        f.page->SG_sygSetEditText(1, 4, QStringLiteral("Nic"));
        QCOMPARE(f.names.count(), before);
        QCOMPARE(f.h.memory.Differs(Mem::ConfigAreaStart, Mem::ConfigAreaSize), false);
    }

    // Deleting needs a controller that is connected and read, and a siren.
    void deleteButtonState()
    {
        Fixture f;
        InputsPage& p = *f.page;
        // The button is checked first with no connection, then connected but not read, then both.
        // It is enabled only with both flags and a siren in the current row, in any column.
        p.SG_syg->setCurrentCell(2, 2);
        QVERIFY(!p.BB_usyg->isEnabled());
        p.refresh();
        QVERIFY(!p.BB_usyg->isEnabled());
        f.h.engine.Conn.Connected = true;
        p.refresh();
        QVERIFY(!p.BB_usyg->isEnabled()); // not read yet
        f.connect();
        QVERIFY(p.BB_usyg->isEnabled());
        p.SG_syg->setCurrentCell(5, 3); // empty slot
        QVERIFY(!p.BB_usyg->isEnabled());
        p.SG_syg->setCurrentCell(6, 1);
        QVERIFY(p.BB_usyg->isEnabled());
    }

    // Yes: the serial goes at once, 20 + slot is queued, and once the
    // controller confirms the row is no longer changed.
    void deleteConfirmed()
    {
        Fixture f;
        f.armDelete(2);
        InputsPage& p = *f.page;
        GridView* g = p.SG_syg;
        bool during = false;
        // The callback runs while the page waits. By then the image's serial is cleared, the
        // command 20 01 is queued with its timer running, the button is off, and the row is marked
        // changed.
        f.whileProgress = [&] {
            during = true;
            QVERIFY(!p.BB_usyg->isEnabled());
            QCOMPARE(ReadSerial(f.h.memory.ConfigImage, Mem::SirenSerials + 4), 0u);
            QCOMPARE(f.h.engine.PendingCommand.toByteArray(), hex("2001"));
            QVERIFY(f.h.engine.RW_Timer.isActive());
            QVERIFY(f.changed(g, 2, 2));
            // The engine's poll turn and the controller's answer.
            f.h.tick();
            QCOMPARE(f.h.lastSent(), hex("2001"));
            f.h.reply({ 0x20, 0x01, 0x03 });
        };
        QTest::mouseClick(p.BB_usyg, Qt::LeftButton);
        QVERIFY(during);
        QCOMPARE(f.h.host.messages.size(), 1);
        QCOMPARE(f.h.host.messages[0].text, QStringLiteral("Usunąć urządzenie: Sygnalizator nr 2 ?"));
        QCOMPARE(f.h.host.messages[0].buttons, MsgButtons::YesNo);
        QCOMPARE(f.progressCaptions, QStringList { QStringLiteral("Usuwanie") });
        // After the confirmation, ModuleCopy has slot 2 cleared while slot 1 keeps Siren1. The row
        // then matches the image: unmarked, empty and editable again.
        QCOMPARE(ReadSerial(f.h.memory.ModuleCopy, Mem::SirenSerials + 4), 0u);
        QCOMPARE(ReadSerial(f.h.memory.ModuleCopy, Mem::SirenSerials), Siren1);
        QVERIFY(!f.changed(g, 2, 2));
        QCOMPARE(f.text(g, 2, 2), QString());
        QVERIFY(f.editable(g, 2, 2));
        // The slot is now empty, so there is nothing left to delete.
        QVERIFY(!p.BB_usyg->isEnabled());
    }

    // No answer (link down): the wait ends by itself and nothing pretends the
    // controller forgot the siren.
    void deleteUnanswered()
    {
        Fixture f;
        f.armDelete(2);
        InputsPage& p = *f.page;
        GridView* g = p.SG_syg;
        f.whileProgress = [&] {
            // Closing the port before the tick means no reply can arrive, and the wait has to end
            // without one.
            f.h.port.open = false;
            f.h.tick();
        };
        QTest::mouseClick(p.BB_usyg, Qt::LeftButton);
        QCOMPARE(f.progressCaptions.size(), 1);
        // ModuleCopy still holds Siren2 while the image holds 0, so the row stays marked and its
        // serial locked, and no deletion is reported to the host.
        QCOMPARE(ReadSerial(f.h.memory.ModuleCopy, Mem::SirenSerials + 4), Siren2);
        QCOMPARE(ReadSerial(f.h.memory.ConfigImage, Mem::SirenSerials + 4), 0u);
        QVERIFY(f.h.host.sirensDeleted.isEmpty());
        QVERIFY(f.changed(g, 2, 2));
        QVERIFY(!f.editable(g, 2, 2));
        QVERIFY(!p.BB_usyg->isEnabled());
        p.refresh();
        QVERIFY(!p.BB_usyg->isEnabled());
    }

    void deleteRefused()
    {
        Fixture f;
        f.connect();
        f.page->SG_syg->setCurrentCell(2, 1);
        // No means no progress dialog, no queued command and no memory change, and the button
        // stays enabled.
        f.h.host.answers = { MsgAnswer::No };
        QTest::mouseClick(f.page->BB_usyg, Qt::LeftButton);
        QCOMPARE(f.h.host.messages.size(), 1);
        QCOMPARE(f.h.host.messages[0].text, QStringLiteral("Usunąć urządzenie: Sygnalizator nr 1 ?"));
        QVERIFY(f.progressCaptions.isEmpty());
        QCOMPARE(f.h.memory.Differs(Mem::ConfigAreaStart, Mem::ConfigAreaSize), false);
        QVERIFY(f.h.engine.NothingQueued());
        QVERIFY(f.page->BB_usyg->isEnabled());
        // Nothing to delete in an empty slot: no question at all.
        f.page->SG_syg->setCurrentCell(2, 4);
        // The slot is called directly because the button is disabled on an empty slot, and a
        // disabled button would not receive the click.
        f.page->BB_usygClick();
        QCOMPARE(f.h.host.messages.size(), 1);
        QVERIFY(f.h.engine.NothingQueued());
    }

    void fixedTexts()
    {
        Fixture f;
        QCOMPARE(f.page->windowTitle(), QStringLiteral("Wejścia/sygnalizatory"));
        QCOMPARE(f.text(f.page->SG_INs, 0, 2), QStringLiteral("IN2"));
        QCOMPARE(f.text(f.page->SG_INs, 3, 0), QStringLiteral("Sygn. akustyczna/optyczna"));
        QCOMPARE(f.text(f.page->SG_syg, 6, 0), QStringLiteral("Kontr. obecn."));
        QCOMPARE(f.text(f.page->SG_syg, 3, 0), QStringLiteral(" IN1"));
        QCOMPARE(f.text(f.page->SG_syg, 5, 1), QStringLiteral("0 min. 00 sek."));
        QCOMPARE(f.page->SG_INs->accessibleName(), QStringLiteral("Wejścia"));
        QCOMPARE(f.page->SG_syg->accessibleName(), QStringLiteral("Sygnalizatory"));
        QCOMPARE(f.page->BB_usyg->text(), QStringLiteral("Usuń sygnalizator"));
    }

    // At a larger font every text still fits its cell.
    void textsFitAtLargeFont()
    {
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSize(14);
        // The font is set before the Fixture is built so the page lays itself out at 14 points.
        // The scope guard restores it even when a QVERIFY returns early.
        QApplication::setFont(large);
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        Fixture f;
        // An eight-digit serial and the longest signalling text (code 28) are among the widest
        // texts the cells can show.
        WriteSerial(99999999, f.h.memory.ConfigImage, Mem::SirenSerials + 8);
        f.h.memory.cfg(Mem::SirenTimes + 1) = 50;
        for (int i = 0; i < 2; ++i)
            f.h.memory.cfg(Mem::InputSignals + i) = i == 0 ? 28 : 6;
        for (GridView* g : { f.page->SG_INs, f.page->SG_syg }) {
            const QFontMetrics fm(g->font());
            for (int row = 0; row < g->model()->rowCount(); ++row) {
                QVERIFY(g->rowHeight(row) >= fm.height() + 4);
                for (int col = 0; col < g->model()->columnCount(); ++col) {
                    const QModelIndex i = g->model()->index(row, col);
                    const QString text = i.data().toString();
                    if (text == CheckText)
                        continue;
                    // The text's width plus its horizontal drawing offset must fit the column,
                    // which is what clipping depends on. Check marks are skipped.
                    const int needed
                        = fm.horizontalAdvance(text) + i.data(GridModel::TextOffsetRole).toPoint().x();
                    QVERIFY2(needed <= g->columnWidth(col), qPrintable(text));
                }
            }
            // Each grid's size must equal its gridSize(), so no cell is cut off or left as spare
            // space.
            QCOMPARE(g->size(), g->gridSize());
        }
        QVERIFY(f.page->B_2->height() > f.page->SG_INs->rowHeight(1));
    }

    // A read configuration with a few edits, saved for people to look at.
    void screenshot()
    {
        Fixture f;
        ControllerMemory& m = f.h.memory;
        m.cfg(Mem::ContactTypes + Mem::ContactIn1) = 1;
        m.cfg(Mem::InputSignals) = 10;
        m.cfg(Mem::InputSignals + 1) = 28;
        m.cfg(Mem::InputPriorities) = 1;
        m.cfg(Mem::SirenInputs) = 0x01;
        m.cfg(Mem::SirenInputs + 1) = 0x03;
        m.cfg(Mem::SirenSupervision) = 1;
        m.cfg(Mem::SirenTimes + 1) = 30;
        m.cfg(Mem::SirenTimes + 2) = 1;
        m.cfg(Mem::SirenTimes + 3) = 30;
        // Everything written so far is accepted. The three edits after the names then differ from
        // ModuleCopy and show as changed.
        m.AcceptWritten(Mem::ConfigAreaStart, Mem::ConfigAreaSize);
        f.names.SetName(KindInput, 1, QStringLiteral("Czujnik zalania"));
        f.names.SetName(KindSiren, Siren1, QStringLiteral("Elewacja front"));
        m.cfg(Mem::InputPriorities + 1) = 1; // changed
        // 0x03 to 0x01 clears bit 1 only, so the IN2 check disappears while IN1 stays.
        m.cfg(Mem::SirenInputs + 1) = 0x01; // changed: IN2 off
        m.cfg(Mem::SirenTimes + 2) = 2; // changed
        // Connecting enables the delete button for the picture, with siren 1's row current.
        f.connect();
        f.page->SG_syg->setCurrentCell(2, 1);
        f.page->SG_INs->setCurrentCell(3, 2);
        const QImage shot = f.page->grab().toImage();
        QVERIFY(!shot.isNull());
        QDir().mkpath(QStringLiteral(TEST_BUILD_DIR "/screenshots"));
        QVERIFY(shot.save(QStringLiteral(TEST_BUILD_DIR "/screenshots/inputspage.png")));
    }
};

QTEST_MAIN(TestInputsPage)
#include "tst_inputspage.moc"
