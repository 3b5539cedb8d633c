/*
 * Drives the detectors page with real key, mouse and focus events, then checks what lands in the
 * controller's configuration image, in the names store and in the grid's model roles. Each test
 * builds its own Fixture, which wires a fresh page to an engine harness, a names store, live
 * status and a settings file in a temporary directory. Grid row 0 holds the headers, so memory
 * slot s shows on row s+1 and its bytes sit at each table's base plus s; serials sit at base plus
 * 4·s. Edits go through Fixture::type and closeEditor, so the first key opens the in-place editor
 * as it does for a user.
 */
#include "config/namesstore.h"
#include "config/settings.h"
#include "editors/assignmentmenu.h"
#include "editors/detectorspage.h"
#include "engineharness.h"
#include "status/livestatus.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{
// Data columns of the page grid; column 0 shows the row number and column 1 the name, which the
// tests address by the literal 1.
constexpr int SerialCol = 2;
constexpr int TypeCol = 3;
constexpr int OutputCol = 4;
constexpr int SupervisionCol = 5;

// The page on fresh objects, shown and active so that focus moves as for a user.
struct Fixture {
    EngineHarness h;
    NamesStore names;
    LiveStatus live;
    QTemporaryDir dir;
    // Declared after dir so the directory exists when the path is built; members are initialised
    // in declaration order.
    Settings settings { dir.filePath(QStringLiteral("s.ini")) };
    // Declared after every object handed to it, so the page is destroyed before them.
    std::unique_ptr<DetectorsPage> page;
    // The page's grid, taken in the constructor; all cell helpers read through its model.
    GridView* g = nullptr;

    Fixture()
    {
        page = std::make_unique<DetectorsPage>(
            PageContext { h.memory, names, h.identity, h.engine, live, settings, h.host });
        g = page->SG_CZ;
        page->resize(700, 500);
        page->show();
        // The window must be active for keyboard focus and the in-place editor to behave as for a
        // user.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    ControllerMemory& memory() { return h.memory; }
    // Reads one configuration byte by absolute address, not by slot.
    uint8_t at(int address) const { return h.memory.cfg(address); }
    uint32_t serial(int slot) const
    {
        // Four bytes per slot, so slot 3 is read from the serial table's base plus 12.
        return ReadSerial(h.memory.ConfigImage, Mem::DetectorSerials + 4 * slot);
    }
    // Helpers take (col, row) while the model's index takes (row, col); the swap happens only
    // here.
    QVariant data(int col, int row, int role) const { return g->model()->index(row, col).data(role); }
    QString shown(int col, int row) const { return data(col, row, Qt::DisplayRole).toString(); }
    bool silver(int col, int row) const
    {
        const QVariant fg = data(col, row, Qt::ForegroundRole);
        // A cell with no foreground role set counts as not silver.
        return fg.isValid() && fg.value<QBrush>().color() == GridColors::Silver;
    }
    bool changed(int col, int row) const { return data(col, row, GridModel::ChangedRole).toBool(); }
    // Every changed data cell as "col,row".
    QStringList changedCells() const
    {
        // Skips header row 0 and number column 0 and walks row by row, so the list comes out in
        // row-major order, e.g. "5,1" before "3,2".
        QStringList out;
        for (int row = 1; row <= Mem::DetectorCount; ++row)
            for (int col = 1; col <= SupervisionCol; ++col)
                if (changed(col, row))
                    out << QStringLiteral("%1,%2").arg(col).arg(row);
        return out;
    }
    // Types into a cell as a user does: the first key opens the editor.
    QLineEdit* type(int col, int row, const QString& keys)
    {
        // Focus and the current cell come first so the first key reaches the grid and opens the
        // editor; the rest go to the editor. If no editor opens, the remaining keys are dropped
        // and null is returned.
        g->setFocus();
        g->setCurrentCell(col, row);
        QTest::keyClick(g, keys.at(0).toLatin1());
        QLineEdit* e = g->inplaceEditor();
        if (e)
            QTest::keyClicks(e, keys.mid(1));
        return e;
    }
    void closeEditor()
    {
        // Return commits and closes the editor; the wait makes sure it is gone before the next
        // step.
        if (QLineEdit* e = g->inplaceEditor())
            QTest::keyClick(e, Qt::Key_Return);
        QTRY_VERIFY(!g->inplaceEditor());
    }
    void putDetector(int slot, uint32_t serial, uint8_t model, uint8_t action, uint8_t supervision)
    {
        // Writes straight into the configuration image; the grid shows it only once the page reads
        // memory again, for instance on refresh.
        WriteSerial(serial, h.memory.ConfigImage, Mem::DetectorSerials + 4 * slot);
        h.memory.cfg(Mem::DetectorModels + slot) = model;
        h.memory.cfg(Mem::DetectorActions + slot) = action;
        h.memory.cfg(Mem::DetectorSupervision + slot) = supervision;
    }
};

// Centre in viewport coordinates, which is where the mouse events below are sent.
QPoint cellCentre(GridView* grid, int col, int row)
{
    return grid->visualRect(grid->model()->index(row, col)).center();
}
} // namespace

class TestDetectorsPage : public QObject
{
    Q_OBJECT

private slots:
    // Headers are row 0 of columns 0 to 5; row numbers are right-aligned to three characters.
    void headersAndRows()
    {
        Fixture f;
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << f.shown(c, 0);
        QCOMPARE(headers,
            QStringList(
                { "", "Nazwa", "Nr seryjny", "Typ czujki", QString::fromUtf8("Wyjście"), "Kontr. obecn." }));
        QCOMPARE(f.shown(0, 1), QStringLiteral("  1"));
        QCOMPARE(f.shown(0, 16), QStringLiteral(" 16"));
        QCOMPARE(f.g->objectName(), QStringLiteral("SG_CZ"));
        QCOMPARE(f.page->BB_ucz->text(), QString::fromUtf8("Usuń czujkę"));
        QVERIFY(!f.g->accessibleName().isEmpty());
        QVERIFY(!f.page->B_1->accessibleName().isEmpty());
    }

    // Slot 3 is row 4, empty at first and so drawn in silver. The serial is stored after every
    // keystroke, so the slot holds 1, 12, 123, 1234 and then 12345 while typing.
    void serialTypedDigitByDigit()
    {
        Fixture f;
        f.names.SetName(KindDetector, 12345, QStringLiteral("Drzwi"));
        QVERIFY(f.silver(SerialCol, 4));
        QList<uint32_t> stored;
        f.g->setFocus();
        f.g->setCurrentCell(SerialCol, 4);
        for (char c : QByteArray("12345")) {
            // The first key goes to the grid because no editor is open yet; later keys go to the
            // editor it opened.
            QWidget* target = f.g->inplaceEditor() ? static_cast<QWidget*>(f.g->inplaceEditor()) : f.g;
            QTest::keyClick(target, c);
            stored << f.serial(3);
        }
        QCOMPARE(stored, QList<uint32_t>({ 1, 12, 123, 1234, 12345 }));
        // The name of the new serial shows while typing.
        QCOMPARE(f.shown(1, 4), QStringLiteral("Drzwi"));
        f.closeEditor();
        // After closing, the serial is shown zero-padded to seven digits.
        QCOMPARE(f.shown(SerialCol, 4), QStringLiteral("0012345"));
        QVERIFY(!f.silver(SerialCol, 4));
        QVERIFY(!f.silver(1, 4));
        QVERIFY(f.page->BB_ucz->isEnabled());
        // The four serial bytes, big-endian.
        QCOMPARE(f.at(Mem::DetectorSerials + 12 + 2), uint8_t(0x30));
        QCOMPARE(f.at(Mem::DetectorSerials + 12 + 3), uint8_t(0x39));
    }

    // Each row gives the column, the keys typed, the table base, the byte before typing, the byte
    // expected after typing and the text shown after closing. Typed values outside the range are
    // clamped or cleared, e.g. type 9 is stored as 7 and type 0 leaves the cell empty.
    void typedValuesAreClamped_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("address"); // offset of the byte from the slot's
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");

        QTest::newRow("model 9 -> 7") << TypeCol << "9" << int(Mem::DetectorModels) << 0 << 7
                                      << QString::fromUtf8("7: DBR-210 (cz. zbicia szkła)");
        QTest::newRow("model 0 -> empty") << TypeCol << "0" << int(Mem::DetectorModels) << 3 << 0 << "";
        QTest::newRow("model 2") << TypeCol << "2" << int(Mem::DetectorModels) << 0 << 2
                                 << "2: DLN-210 (PIR)";
        QTest::newRow("output 9-05 -> OUT1 2 s")
            << OutputCol << "905" << int(Mem::DetectorActions) << 0x29 << 0x05 << "OUT1,  2 sek.";
        QTest::newRow("output 3-20 -> OUT3, none")
            << OutputCol << "320" << int(Mem::DetectorActions) << 0x01 << 0x40 << "";
        QTest::newRow("output 0-16 -> OUT1 T8")
            << OutputCol << "016" << int(Mem::DetectorActions) << 0 << 0x10 << "OUT1, T8 ";
        QTest::newRow("output 8-03 -> OUT8 toggle") << OutputCol << "803" << int(Mem::DetectorActions) << 0
                                                    << 0xE3 << QString::fromUtf8("OUT8, Przeł.");
    }

    // Uses slot 5, row 6. The byte is preset so that a kept old value would show, and it is
    // checked before closing, which shows that the value is stored while typing.
    void typedValuesAreClamped()
    {
        QFETCH(int, col);
        QFETCH(QString, keys);
        QFETCH(int, address);
        QFETCH(int, initial);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        Fixture f;
        const int slot = 5;
        f.memory().cfg(address + slot) = uint8_t(initial);
        QVERIFY(f.type(col, slot + 1, keys));
        QCOMPARE(int(f.at(address + slot)), stored);
        f.closeEditor();
        QCOMPARE(f.shown(col, slot + 1), shown);
    }

    void supervisionToggles()
    {
        Fixture f;
        // A stored byte of 5 still reads as checked; toggling it writes 0 and then 1, not the old
        // 5.
        f.putDetector(2, 777, 1, 0, 5); // a byte of 5, as a data file may hold
        f.page->refresh();
        QVERIFY(f.data(SupervisionCol, 3, GridModel::CheckRole).toBool());
        f.g->setFocus();
        f.g->setCurrentCell(SupervisionCol, 3);
        QTest::keyClick(f.g, Qt::Key_Space);
        QCOMPARE(f.at(Mem::DetectorSupervision + 2), uint8_t(0));
        QVERIFY(!f.data(SupervisionCol, 3, GridModel::CheckRole).toBool());
        QCOMPARE(f.g->inplaceEditor(), nullptr);
        QTest::keyClick(f.g, Qt::Key_Space);
        QCOMPARE(f.at(Mem::DetectorSupervision + 2), uint8_t(1));
        // A double click on the current supervision cell toggles; elsewhere it does not.
        QTest::mouseClick(f.g->viewport(), Qt::LeftButton, {}, cellCentre(f.g, SupervisionCol, 3));
        QTest::mouseDClick(f.g->viewport(), Qt::LeftButton, {}, cellCentre(f.g, SupervisionCol, 3));
        QCOMPARE(f.at(Mem::DetectorSupervision + 2), uint8_t(0));
        QTest::mouseDClick(f.g->viewport(), Qt::LeftButton, {}, cellCentre(f.g, 0, 3));
        QCOMPARE(f.at(Mem::DetectorSupervision + 2), uint8_t(0));
    }

    // Slot 0 gets serial 4242, so its name has a key. Typing 41 characters leaves 32 both in the
    // editor and in the names store.
    void nameLimitedTo32Characters()
    {
        Fixture f;
        f.putDetector(0, 4242, 1, 0, 0);
        QLineEdit* e = f.type(1, 1, QStringLiteral("a") + QString(40, u'b'));
        QVERIFY(e);
        QCOMPARE(e->text().size(), 32);
        QCOMPARE(f.names.NameText(KindDetector, 4242).size(), 32);
        // No serial: the name is not kept.
        f.closeEditor();
        // Row 2 (slot 1) has serial 0, so the name typed there is not stored and the cell stays
        // empty.
        f.type(1, 2, QStringLiteral("Okno"));
        f.closeEditor();
        QCOMPARE(f.shown(1, 2), QString());
    }

    // The host's answer to the delete question; only Yes deletes, and a closed box counts as No.
    void deleteKeepsModelOutputAndSupervision_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(MsgAnswer::Yes) << true;
        QTest::newRow("no") << int(MsgAnswer::No) << false;
        QTest::newRow("closed") << int(MsgAnswer::Other) << false;
    }
    // Slot 2 on row 3 holds a serial and a name. The queued answer is handed out by the host on
    // the next message. Deleting clears only the serial: type, output, supervision and the stored
    // name stay, and the button is disabled afterwards.
    void deleteKeepsModelOutputAndSupervision()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Fixture f;
        f.putDetector(2, 3300121, 2, 0x29, 1);
        f.names.SetName(KindDetector, 3300121, QStringLiteral("Salon"));
        f.h.host.answers << MsgAnswer(answer);
        f.g->setCurrentCell(1, 3);
        QVERIFY(f.page->BB_ucz->isEnabled());
        QTest::mouseClick(f.page->BB_ucz, Qt::LeftButton);
        QCOMPARE(f.h.host.messages.size(), 1);
        QCOMPARE(f.h.host.messages[0].text, QString::fromUtf8("Usunąć urządzenie: Czujka nr 3 ?"));
        QCOMPARE(f.h.host.messages[0].buttons, MsgButtons::YesNo);
        QCOMPARE(f.serial(2), deleted ? 0u : 3300121u);
        QCOMPARE(f.at(Mem::DetectorModels + 2), uint8_t(2));
        QCOMPARE(f.at(Mem::DetectorActions + 2), uint8_t(0x29));
        QCOMPARE(f.at(Mem::DetectorSupervision + 2), uint8_t(1));
        QCOMPARE(f.names.NameText(KindDetector, 3300121), QStringLiteral("Salon"));
        QCOMPARE(f.page->BB_ucz->isEnabled(), !deleted);
        if (deleted) {
            // The row keeps its values in silver; the name is gone with the serial.
            QCOMPARE(f.shown(1, 3), QString());
            QCOMPARE(f.shown(TypeCol, 3), QStringLiteral("2: DLN-210 (PIR)"));
            QVERIFY(f.silver(TypeCol, 3));
            QVERIFY(f.silver(OutputCol, 3));
            // An empty row asks nothing.
            QTest::mouseClick(f.page->BB_ucz, Qt::LeftButton);
            // Called directly as well as clicked, so the handler itself asks nothing on an empty
            // row and not only the disabled button; the message count stays at 1.
            f.page->BB_uczClick();
            QCOMPARE(f.h.host.messages.size(), 1);
        }
    }

    // Fills slots 0 to 3, copies the image to ModuleCopy so nothing differs, and checks that no
    // cell is marked. The test then edits a type, a serial, a supervision box and a name, and
    // expects exactly the first three cells, in row-major order.
    void changedCellsAreExactlyTheEdited()
    {
        Fixture f;
        for (int s = 0; s < 4; ++s)
            f.putDetector(s, 1000 + s, uint8_t(s + 1), uint8_t(0x21 + s), 1);
        // As after a read: both images hold the same.
        f.memory().ModuleCopy = f.memory().ConfigImage;
        f.page->refresh();
        QCOMPARE(f.changedCells(), QStringList());
        for (int row = 1; row <= Mem::DetectorCount; ++row)
            for (int col = 1; col <= SupervisionCol; ++col)
                QVERIFY(f.data(col, row, Qt::BackgroundRole).value<QBrush>().color() != GridColors::Changed);

        f.type(TypeCol, 2, QStringLiteral("5"));
        f.closeEditor();
        f.type(SerialCol, 4, QStringLiteral("77"));
        f.closeEditor();
        f.g->setCurrentCell(SupervisionCol, 1);
        QTest::keyClick(f.g, Qt::Key_Space);
        f.type(1, 3, QStringLiteral("Brama")); // names never count as changed
        f.closeEditor();
        QCOMPARE(f.changedCells(), QStringList({ "5,1", "3,2", "2,4" }));
        QCOMPARE(f.data(TypeCol, 2, Qt::BackgroundRole).value<QBrush>().color(), GridColors::Changed);
    }

    // Row 5 is slot 4. The dots button sits at the top right of that row's output cell; the cell
    // rectangle is translated by the grid's position into page coordinates. B_1Tag holds that
    // slot's output byte address.
    void dotsButtonFollowsTheRowAndOpensTheMenu()
    {
        Fixture f;
        f.putDetector(4, 555, 2, 0x29, 0);
        f.g->setFocus();
        f.g->setCurrentCell(1, 5);
        QVERIFY(f.page->B_1->isVisible());
        const QRect cell = f.g->cellRect(OutputCol, 5).translated(f.g->pos());
        QCOMPARE(f.page->B_1->geometry().right(), cell.right());
        QCOMPARE(f.page->B_1->geometry().top(), cell.top());
        QCOMPARE(f.page->B_1Tag, Mem::DetectorActions + 4);

        // Opening: address mode on the row's byte, BRAK shown, marks of 0x29.
        QTest::mouseClick(f.page->B_1, Qt::LeftButton);
        AssignmentMenu* menu = f.page->PopupMenu1;
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->target(), Mem::DetectorActions + 4);
        QVERIFY(menu->BRAK1->isVisible());
        // The expected entry checked for the byte 0x29 set above.
        QVERIFY(menu->monoEntries[1][5]->isChecked());
        // Choosing stores the byte and the cell shows it.
        menu->outputEntries[2][1]->trigger(); // OUT 3, ON
        menu->close();
        // Choosing OUT 3, ON stores 0x41, replaces the whole byte, and marks the cell as changed.
        QCOMPARE(f.at(Mem::DetectorActions + 4), uint8_t(0x41));
        QCOMPARE(f.shown(OutputCol, 5), QString::fromUtf8("OUT3, Zał."));
        QVERIFY(f.changed(OutputCol, 5));

        // The menu key opens it from the grid for the current row.
        f.g->setFocus();
        f.g->setCurrentCell(2, 7);
        // Row 7 is slot 6, so the menu opened by the key targets the output table's base plus 6;
        // BRAK stores 0.
        QTest::keyClick(f.g, Qt::Key_Menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->target(), Mem::DetectorActions + 6);
        menu->BRAK1->trigger();
        menu->close();
        QCOMPARE(f.at(Mem::DetectorActions + 6), uint8_t(0));
    }

    // At 200 pixels high the sixteen rows do not fit, so the grid gets a scroll range. After a
    // one-step scroll the button either moves up with its row or hides; when visible, it stays
    // level with the output cell's top in page coordinates.
    void dotsButtonFollowsScrolling()
    {
        Fixture f;
        // A window too low for all rows: the grid scrolls.
        f.page->resize(700, 200);
        QTRY_VERIFY(f.g->verticalScrollBar()->maximum() > 0);
        f.g->setFocus();
        f.g->setCurrentCell(1, 2);
        QVERIFY(f.page->B_1->isVisible());
        const int before = f.page->B_1->y();
        f.g->verticalScrollBar()->setValue(1);
        QTRY_VERIFY(f.page->B_1->y() < before || !f.page->B_1->isVisible());
        const QRect cell = f.g->cellRect(OutputCol, 2);
        if (f.page->B_1->isVisible())
            QCOMPARE(f.page->B_1->y(), cell.top() + f.g->y());
        // Scrolled far away, the button hides rather than float over another row.
        f.g->verticalScrollBar()->setValue(f.g->verticalScrollBar()->maximum());
        QTRY_VERIFY(!f.page->B_1->isVisible());
        // Selecting the last row scrolls it back into view, and the button shows again.
        f.g->setCurrentCell(1, 16);
        QVERIFY(f.page->B_1->isVisible());
    }

    // Slots 0 to 2 are copied into ModuleCopy before slot 3 is added and slot 1's output byte is
    // changed, so the saved picture shows both unchanged and changed cells. The image goes into
    // the build directory.
    void screenshot()
    {
        Fixture f;
        f.names.SetName(KindDetector, 3300121, QStringLiteral("Drzwi wejściowe"));
        f.names.SetName(KindDetector, 3410562, QStringLiteral("Salon"));
        f.putDetector(0, 3300121, 1, 0x07, 1);
        f.putDetector(1, 3410562, 2, 0x29, 1);
        f.putDetector(2, 3520033, 3, 0x01, 0);
        f.memory().ModuleCopy = f.memory().ConfigImage;
        f.putDetector(3, 3630090, 5, 0xA4, 1); // new, not yet written
        f.memory().cfg(Mem::DetectorActions + 1) = 0x2A;
        f.g->setCurrentCell(2, 4);
        f.page->refresh();
        const QString path = QStringLiteral(TEST_BUILD_DIR "/detectorspage.png");
        QVERIFY(f.page->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

// Creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestDetectorsPage)
#include "tst_detectorspage.moc"
