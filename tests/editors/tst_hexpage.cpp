// The hex view: every byte of the configuration area, typed in hex straight
// into ConfigImage, changed bytes marked until written or accepted.
#include "editors/hexpage.h"
#include "editors/outputspage.h"
#include "pageharness.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <memory>

namespace
{
// Each test builds its own Fixture, so no marks or bytes carry over between tests. The page is
// shown, made active and given focus on SG_HEX because the key clicks below only reach a grid that
// really has focus. The memory, names, engine and host members used by the tests come from
// PageHarness.
struct Fixture : PageHarness {
    std::unique_ptr<HexPage> page;

    Fixture()
    {
        page = std::make_unique<HexPage>(context());
        page->resize(800, 600);
        page->show();
        page->activateWindow();
        // A failing QVERIFY returns from the constructor at once, so a test never goes on with a
        // window that has no focus.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->SG_HEX->setFocus();
    }
    GridView* grid() const { return page->SG_HEX; }
    // Model indexes take row before column, while these helpers and setCurrentCell take column
    // first; the swap happens here.
    QString text(int col, int row) const { return grid()->model()->index(row, col).data().toString(); }
    QColor background(int col, int row) const
    {
        // Unchanged bytes paint mint (C0 DC C0) and changed ones FF 80 80; the tests compare these
        // colours directly.
        return grid()->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
    }
    // Row and column of an address's cell.
    static int rowOf(int address) { return (address - 0x1000) / 8 + 1; }
    // Row 0 and column 0 are headers and each row holds eight bytes from 0x1000 on. For example,
    // 0x10D0 gives row 0xD0 / 8 + 1 = 27 and column 1, and 0x13FF gives row 0x3FF / 8 + 1 = 128
    // and column 8.
    static int colOf(int address) { return (address - 0x1000) % 8 + 1; }
    void select(int address)
    {
        // The row check catches an address the grid refused to select before any keys are sent to
        // the wrong cell.
        grid()->setCurrentCell(colOf(address), rowOf(address));
        QCOMPARE(grid()->currentRow(), rowOf(address));
    }
    void type(const QString& keys)
    {
        // The editor is looked up again for every key, so once a keystroke has opened an in-place
        // editor the following keys go to it instead of the grid.
        for (QChar k : keys) {
            QWidget* target
                = grid()->inplaceEditor() ? static_cast<QWidget*>(grid()->inplaceEditor()) : grid();
            // toLatin1 turns a character outside Latin-1 into 0, so only plain ASCII keys are
            // meant here.
            QTest::keyClick(target, k.toLatin1());
        }
    }
    void doubleClick(int col, int row)
    {
        // The point is the cell's centre in viewport coordinates, because the viewport rather than
        // the grid receives mouse events.
        const QPoint p = grid()->visualRect(grid()->model()->index(row, col)).center();
        // The single click makes the cell current first, then the double click follows at the same
        // point.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, p);
    }
};
} // namespace

class TestHexPage : public QObject
{
    Q_OBJECT

private slots:
    // Row 0 holds the offsets 00 to 07, and column 0 holds each row's start address. Column 9 of
    // row 0 is blank until something is selected. The last row starts at 0x1000 + 127 * 8 =
    // 0x13F8.
    void cells_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("corner") << 0 << 0 << "";
        QTest::newRow("first position") << 1 << 0 << "00";
        QTest::newRow("last position") << 8 << 0 << "07";
        QTest::newRow("address before any selection") << 9 << 0 << "";
        QTest::newRow("first row") << 0 << 1 << "1000";
        QTest::newRow("third row") << 0 << 3 << "1010";
        QTest::newRow("last row") << 0 << 128 << "13F8";
        QTest::newRow("byte 0x1009") << 2 << 2 << "5A";
        QTest::newRow("byte 0x13FF") << 8 << 128 << "C3";
        QTest::newRow("column 9 of a data row") << 9 << 2 << "";
    }
    void cells()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, text);
        Fixture f;
        // Bytes are written straight into the image and refresh() is called before any cell is
        // read.
        f.memory.cfg(0x1009) = 0x5A;
        f.memory.cfg(0x13FF) = 0xC3;
        f.page->refresh();
        QCOMPARE(f.text(col, row), text);
    }

    // OutputsPage is built on the same memory, so a byte typed here must show up in its ME_pass
    // field as well. 0x10D0 sits at column 1 of row 27.
    void typedByteIsStoredAndMarked()
    {
        Fixture f;
        OutputsPage outputs(f.memory, f.names);
        outputs.refresh();
        QCOMPARE(outputs.ME_pass->text(), QStringLiteral("0000"));
        const QColor mint(0xC0, 0xDC, 0xC0);
        const int a = 0x10D0;
        QCOMPARE(f.background(1, 27), mint);
        f.select(a);
        // A single digit is stored at once as 0x07. module() stays 0, so the byte now differs from
        // the controller's copy and turns red. Its neighbour 0x10D1 keeps the mint colour.
        f.type(QStringLiteral("7"));
        QCOMPARE(f.memory.cfg(a), uint8_t(0x07));
        QCOMPARE(f.memory.module(a), uint8_t(0));
        QCOMPARE(f.background(1, 27), QColor(0xFF, 0x80, 0x80));
        QCOMPARE(f.background(2, 27), mint);
        // Only a refresh is needed for the other page to show the new value, because both pages
        // read one ConfigImage.
        outputs.refresh();
        QVERIFY(outputs.ME_pass->text().startsWith(u'7'));

        // Every keystroke counts: "a" then "b" leaves 0xAB.
        f.select(0x1100);
        f.type(QStringLiteral("ab"));
        QCOMPARE(f.memory.cfg(0x1100), uint8_t(0xAB));
        QCOMPARE(f.text(1, f.rowOf(0x1100)), QStringLiteral("AB"));
    }

    // Refused keys are non-hex letters, a blank and punctuation, tried both on the bare grid and
    // inside an open editor.
    void refusedKeysLeaveTheByte_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("editorOpen");
        QTest::newRow("G on the grid") << "G" << false;
        QTest::newRow("g in the editor") << "g" << true;
        QTest::newRow("blank on the grid") << " " << false;
        QTest::newRow("punctuation in the editor") << "." << true;
        QTest::newRow("z on the grid") << "z" << false;
    }
    void refusedKeysLeaveTheByte()
    {
        QFETCH(QString, keys);
        QFETCH(bool, editorOpen);
        Fixture f;
        const int a = 0x1234;
        // Image and module copy start equal, so Differs() becoming true would show the key wrote
        // something.
        f.memory.cfg(a) = 0x3F;
        f.memory.ModuleCopy[a] = 0x3F;
        f.select(a);
        if (editorOpen) {
            // F2 opens the in-place editor without typing into it.
            QTest::keyClick(f.grid(), Qt::Key_F2);
            QVERIFY(f.grid()->inplaceEditor());
        }
        f.type(keys);
        QCOMPARE(f.memory.cfg(a), uint8_t(0x3F));
        QVERIFY(!f.memory.Differs(a, 1));
    }

    void selectionShowsTheAddress_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // Column 3 of row 5 is 0x1000 + 4 * 8 + 2 = 0x1022, shown in row 0 of column 9 inside
        // angle brackets after a leading blank.
        QTest::newRow("row 5 column 3") << 3 << 5 << " <1022>";
        QTest::newRow("first byte") << 1 << 1 << " <1000>";
        QTest::newRow("last byte") << 8 << 128 << " <13FF>";
    }
    void selectionShowsTheAddress()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, text);
        Fixture f;
        // Moving somewhere else first makes sure the text checked comes from the second move and
        // not from whatever was current before.
        f.grid()->setCurrentCell(4, 7);
        f.grid()->setCurrentCell(col, row);
        QCOMPARE(f.text(9, 0), text);
        // Column 9 holds no byte: the address stays.
        f.grid()->setCurrentCell(9, 1);
        QCOMPARE(f.text(9, 0), text);
        // Column 9 is also not editable, which is why selecting it cannot change the shown
        // address.
        QVERIFY(!(f.grid()->model()->index(1, 9).flags() & Qt::ItemIsEditable));
    }

    void navigation()
    {
        Fixture f;
        f.grid()->setCurrentCell(3, 40);
        // Ctrl+End jumps to the last row, 128, whose address column reads 13F8.
        QTest::keyClick(f.grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.grid()->currentRow(), 128);
        QCOMPARE(f.text(0, f.grid()->currentRow()), QStringLiteral("13F8"));
        // From inside the editor as well.
        f.grid()->setCurrentCell(8, 2);
        QTest::keyClick(f.grid(), Qt::Key_F2);
        QVERIFY(f.grid()->inplaceEditor());
        QTest::keyClick(f.grid()->inplaceEditor(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.grid()->currentRow(), 128);

        // Right arrow in the editor moves on to the next column, up to the last.
        f.grid()->setCurrentCell(7, 10);
        // F2 is pressed before each Right, so the arrow is always sent from an open editor. It
        // moves column 7 to 8 and then on to column 9 without changing the row.
        QTest::keyClick(f.grid(), Qt::Key_F2);
        QTest::keyClick(f.grid()->inplaceEditor(), Qt::Key_Right);
        QCOMPARE(f.grid()->currentCol(), 8);
        QTest::keyClick(f.grid(), Qt::Key_F2);
        QTest::keyClick(f.grid()->inplaceEditor(), Qt::Key_Right);
        QCOMPARE(f.grid()->currentCol(), 9);
        QCOMPARE(f.grid()->currentRow(), 10);
    }

    // accepted tells whether ModuleCopy ends up equal to the whole ConfigImage. Every case uses
    // column 5, and only a double click on row 2 accepts.
    void doubleClickAcceptsAll_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("row 2") << 2 << true << false;
        QTest::newRow("row 1") << 1 << false << false;
        QTest::newRow("row 3") << 3 << false << false;
        // Space is pressed by accident far too easily to throw every mark away.
        QTest::newRow("Space on row 2") << 2 << false << true;
        QTest::newRow("Space on row 3") << 3 << false << true;
    }
    void doubleClickAcceptsAll()
    {
        QFETCH(int, row);
        QFETCH(bool, accepted);
        Fixture f;
        // The three changes lie in different places, one of them below the hex area, so the
        // whole-array comparison shows that accepting copies every byte and not just the visible
        // ones.
        f.memory.cfg(0x10D1) = 0x05; // service password, a field of another page
        f.memory.cfg(0x13C8) = 0x20; // an output time
        f.memory.cfg(0x0020) = 0x11; // outside the area: copied as well
        QFETCH(bool, keyboard);
        if (keyboard) {
            f.grid()->setCurrentCell(5, row);
            QTest::keyClick(f.grid(), Qt::Key_Space);
        } else {
            f.doubleClick(5, row);
        }
        QCOMPARE(f.memory.ModuleCopy == f.memory.ConfigImage, accepted);
        QCOMPARE(f.memory.Differs(0x10D1, 1), !accepted);
        QCOMPARE(f.background(2, f.rowOf(0x10D1)) == QColor(0xFF, 0x80, 0x80), !accepted);
        // A following write finds something to send only when nothing was accepted.
        QCOMPARE(f.engine.Transfer.FirstChangedAddress(false) == MemoryTransfer::NoAddress, accepted);
        // The output-times grid on OutputsPage is read afterwards to show that the marks it paints
        // follow the same acceptance.
        OutputsPage outputs(f.memory, f.names);
        outputs.refresh();
        QCOMPARE(outputs.SG_TMS->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color()
                == QColor(0xFF, 0x80, 0x80),
            !accepted);
    }

    // The keyboard's way to accepting all: the grid's menu, then a question.
    void acceptAllFromTheMenuAsks_data()
    {
        // Key, modifiers and answer are kept as plain ints in the data table and cast back when
        // used.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::newRow("menu key, Yes") << int(Qt::Key_Menu) << 0 << int(MsgAnswer::Yes);
        QTest::newRow("menu key, No") << int(Qt::Key_Menu) << 0 << int(MsgAnswer::No);
        QTest::newRow("Shift+F10, Yes") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << int(MsgAnswer::Yes);
    }
    void acceptAllFromTheMenuAsks()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        Fixture f;
        f.memory.cfg(0x10D1) = 0x05;
        f.select(0x1234);
        // The answer is queued before the key press; the host hands it out when the page asks its
        // question.
        f.host.answers << MsgAnswer(answer);
        QTest::keyClick(f.grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(f.page->PopupMenuHex->isVisible());
        QVERIFY(f.page->AcceptAllAction->isEnabled());
        // One Down from the menu's opening state is expected to land on the accept-all entry, and
        // Return triggers it.
        QTest::keyClick(f.page->PopupMenuHex, Qt::Key_Down);
        QTest::keyClick(f.page->PopupMenuHex, Qt::Key_Return);
        // QTRY_COMPARE waits, since the question is only asked after the menu has handled the
        // Return.
        QTRY_COMPARE(f.host.messages.size(), 1);
        QCOMPARE(f.host.messages[0].kind, MsgKind::Confirmation);
        QCOMPARE(f.host.messages[0].buttons, MsgButtons::YesNo);
        const bool accepted = answer == int(MsgAnswer::Yes);
        QCOMPARE(f.memory.ModuleCopy == f.memory.ConfigImage, accepted);
        QCOMPARE(f.background(2, f.rowOf(0x10D1)) == QColor(0xFF, 0x80, 0x80), !accepted);

        // Nothing left to accept: the entry is there but off.
        if (accepted) {
            // With nothing left that differs, the reopened menu shows the entry disabled. The menu
            // is then closed so it does not stay open past the test.
            QTest::keyClick(f.grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(f.page->PopupMenuHex->isVisible());
            QVERIFY(!f.page->AcceptAllAction->isEnabled());
            f.page->PopupMenuHex->close();
        }
    }

    // A range is selected with Shift and the arrows and copied as its bytes;
    // the address column and column 9 add nothing.
    void rangeCopiesAsHexBytes()
    {
        // Bytes from 0x1016 on are A0, A1 and so on. 0x1016 is column 7 of row 3, so Shift+Right
        // and Shift+Down select 0x1016, 0x1017, 0x101E and 0x101F.
        Fixture f;
        for (int i = 0; i < 16; ++i)
            f.memory.cfg(0x1016 + i) = uint8_t(0xA0 + i);
        f.page->refresh();
        f.select(0x1016);
        QTest::keyClick(f.grid(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(f.grid(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(f.grid()->selectionModel()->selectedIndexes().size(), 4);
        QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
        // Cells in one row are joined by a blank and rows by a newline. 0x101E is eight bytes on
        // from 0x1016, hence A8 and A9.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A0 A1\nA8 A9"));

        // Out to column 9 and back into the address column: bytes only.
        f.select(0x101F);
        QTest::keyClick(f.grid(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
        // 0x101F is 0x1016 + 9, hence A9; the column-9 cell in the selection adds no text.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A9"));
    }

    void fontAndSizesFollowTheFont()
    {
        Fixture f;
        const QFont font = f.grid()->font();
        QVERIFY(font.bold());
        // fixedPitch() only reports what was asked for, while QFontInfo reports the font actually
        // matched, so either one passing is enough.
        QVERIFY(font.fixedPitch() || QFontInfo(font).fixedPitch());
        const QFontMetrics fm(font);
        // Each width must fit the widest text of its column plus 4 pixels of margin: an address
        // for column 0 and a byte for the data columns.
        QVERIFY(f.grid()->columnWidth(0) >= fm.horizontalAdvance(QStringLiteral("13F8")) + 4);
        QVERIFY(f.grid()->columnWidth(1) >= fm.horizontalAdvance(QStringLiteral("FF")) + 4);
        QVERIFY(f.grid()->rowHeight(5) >= 18);
        // Column 9 has a fixed width of 332 pixels, independent of the font.
        QCOMPARE(f.grid()->columnWidth(9), 332);
        QCOMPARE(f.grid()->accessibleName(), QStringLiteral("HEX"));

        const QString shot = QStringLiteral(TEST_BUILD_DIR "/hexpage.png");
        // One changed byte and a current cell make the saved picture show both the red mark and
        // the selection. 0x1012 is column 3 of row 3.
        f.memory.cfg(0x1012) = 0x42;
        f.grid()->setCurrentCell(3, 5);
        // save() returns false when the file cannot be written, which fails the test.
        QVERIFY(f.page->grab().save(shot));
    }
};

QTEST_MAIN(TestHexPage)
#include "tst_hexpage.moc"
