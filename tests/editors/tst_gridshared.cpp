/*
 * Tests the shared grid parts apart from any page: ConvertEditMask, which turns a mask string of
 * the form mask;save-literals;blank into a QLineEdit input mask, and GridModel with GridView. The
 * model gets every cell from three handlers: one returns a GridCell (text, drawn text, changed,
 * empty, picture and offsets), one returns CellAccess, and one receives each edit as column, row
 * and text. Read-only tests pass nullptr for the last two. A model's first two arguments are its
 * column and row counts; row 0 and column 0 are fixed. The grid tests show the view and read
 * pixels, model roles or the clipboard.
 */
#include "editors/editmask.h"
#include "editors/gridview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

class TestGridShared : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the source mask, the expected Qt mask and save-literals flag, an editor text
    // and the text the handler gets. In the Qt mask, '0' is an optional digit and '9' a required
    // one, so the source's '9' becomes '0' and its '0' becomes '9'. C, L, l and c become X, A, a
    // and x, '_' a literal blank, and "<>" becomes '!'.
    void maskConversion_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("qtMask");
        QTest::addColumn<bool>("saveLiterals");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("handed");

        QTest::newRow("serial, no literals") << "99999999;0; "
                                             << "00000000; " << false << "12345   "
                                             << "12345";
        QTest::newRow("one digit") << "9;0; "
                                   << "0; " << false << "7"
                                   << "7";
        // The middle field 1 keeps the literals, so the dash reaches the handler.
        QTest::newRow("assignment, literals kept") << "9-99;1;_"
                                                   << "0-00;_" << true << "3-20"
                                                   << "3-20";
        // With literals kept, unfilled positions read as blanks and the text
        // keeps the mask's length, so "2-5" reaches the handler as 4 characters.
        QTest::newRow("assignment, unfilled") << "9-99;1;_"
                                              << "0-00;_" << true << "2-5_"
                                              << "2-5 ";
        QTest::newRow("assignment, only the output") << "9-99;1;_"
                                                     << "0-00;_" << true << "3-__"
                                                     << "3-  ";
        QTest::newRow("timer, escaped literals")
            << "99 \\m\\i\\n\\. 99 \\s\\e\\k\\.;1; "
            << "00 \\m\\i\\n\\. 00 \\s\\e\\k\\.; " << true << "5  min. 3  sek."
            << "5  min. 3  sek.";
        QTest::newRow("password, required any") << "CCCC;0; "
                                                << "XXXX; " << false << "12  "
                                                << "12";
        // With no fields given, literals are kept and the blank character is '_'.
        QTest::newRow("required digit and default blank") << "00"
                                                          << "99;_" << true << "4_"
                                                          << "4 ";
        // In Qt masks 'h' marks a hex digit, so a literal h must be escaped. Without kept literals
        // the handler gets only "5".
        QTest::newRow("Qt-special literal escaped") << "9h;0;_"
                                                    << "0\\h;_" << false << "5h"
                                                    << "5";
        QTest::newRow("literal blank and case") << ">LL_l;1;*"
                                                << ">AA a;*" << true << "AB c"
                                                << "AB c";
        QTest::newRow("no conversion marker") << "<>c;0; "
                                              << "!x; " << false << "q"
                                              << "q";
    }

    void maskConversion()
    {
        QFETCH(QString, mask);
        QFETCH(QString, qtMask);
        QFETCH(bool, saveLiterals);
        QFETCH(QString, display);
        QFETCH(QString, handed);
        const EditMask m = ConvertEditMask(mask);
        QCOMPARE(m.qtMask, qtMask);
        QCOMPARE(m.saveLiterals, saveLiterals);
        QCOMPARE(m.handlerText(display), handed);
    }

    // An empty mask means free text: the handler gets the text as it stands, spaces included.
    void emptyMaskIsFreeText()
    {
        QVERIFY(ConvertEditMask(QString()).isEmpty());
        QCOMPARE(ConvertEditMask(QString()).handlerText("  a "), QStringLiteral("  a "));
    }

    // The masked editor hands the handler the text of every keystroke.
    void editorAppliesEveryKeystroke()
    {
        QStringList seen;
        // Two columns and three rows; cell (1,1) starts as "1-04".
        auto* model = new GridModel(2, 3, 1, 1);
        model->setHandlers(
            [](int col, int row) {
                GridCell c;
                c.text = col == 1 && row == 1 ? QStringLiteral("1-04") : QString();
                c.editMask = QStringLiteral("9-99;1;_");
                return c;
            },
            [](int, int) {
                return CellAccess { true, true };
            },
            [&](int col, int row, const QString& t) {
                QCOMPARE(col, 1);
                QCOMPARE(row, 1);
                seen << t;
            });
        GridView view(model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentCell(1, 1);
        QTest::keyClick(&view, Qt::Key_3);
        QLineEdit* e = view.inplaceEditor();
        QVERIFY(e);
        QTest::keyClicks(e, "05");
        // The first key replaces the old "1-04"; each keystroke hands the full mask-length text,
        // unfilled positions as blanks.
        QCOMPARE(seen, QStringList({ "3-  ", "3-0 ", "3-05" }));
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(seen.size(), 3); // closing stores nothing more
    }

    // Names stop at 32 typed characters; the handler may upper-case keys.
    void nameLimitAndKeyHandler()
    {
        QString stored;
        auto* model = new GridModel(2, 2, 1, 1);
        model->setHandlers(
            [&](int, int) {
                GridCell c;
                c.text = stored;
                return c;
            },
            [](int, int) {
                return CellAccess { true, true };
            },
            [&](int, int, const QString& t) { stored = t; });
        GridView view(model);
        // The hook runs on each typed key and may rewrite it; a null QChar drops the key, which is
        // how the name limit is kept.
        view.keyPress = [&view](QChar& k) {
            k = k.toUpper();
            if (NameKeyRefused(view, k))
                k = QChar();
        };
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentCell(1, 1);
        // No editor is open yet, so there is no free length.
        QCOMPARE(EditorFreeLength(view), 0);
        QTest::keyClick(&view, Qt::Key_A); // opens the editor
        QLineEdit* e = view.inplaceEditor();
        QVERIFY(e);
        QTest::keyClicks(e, QString(39, u'a'));
        // One key plus 39 typed gives 40, but only 32 are kept, each upper-cased by the hook.
        QCOMPARE(stored, QString(32, u'A'));
        e->setSelection(0, 2);
        QCOMPARE(EditorFreeLength(view), 30);
        QTest::keyClick(e, Qt::Key_B);
        // The B replaces the two selected characters, leaving 31 characters.
        QCOMPARE(stored, QStringLiteral("B") + QString(30, u'A'));
    }

    // Ctrl+C copies what the cells show: drawn texts, tab-separated, a
    // check mark as X, unselected cells of the range empty.
    void copySelectedCells()
    {
        // Only the cell handler is given, so no cell can be edited and the test covers copying
        // alone.
        auto* model = new GridModel(4, 4, 1, 1);
        model->setHandlers(
            [](int col, int row) {
                GridCell c;
                c.text = QStringLiteral("%1-%2").arg(col).arg(row);
                if (col == 2)
                    c.drawn = QStringLiteral("OUT%1, PULS ").arg(row);
                if (col == 3)
                    c.text = row == 1 ? CheckText : QString();
                return c;
            },
            nullptr, nullptr);
        GridView view(model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        view.setCurrentCell(2, 2);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        // The copy uses the drawn text when there is one, without its trailing space.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("OUT2, PULS"));

        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setCurrentCell(1, 1);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        // The model's index takes (row, col), so this deselects column 2 of row 2 inside the range
        // rows 1–2, columns 1–3. That cell, and column 3 of row 2 whose text is empty, copy as
        // empty fields.
        view.selectionModel()->select(model->index(2, 2), QItemSelectionModel::Deselect);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1-1\tOUT1, PULS\tX\n1-2\t\t"));
    }

    void rolesFollowTheCell()
    {
        // Captured by reference, so flipping it shows that roles are read from the handler on each
        // request and not kept.
        bool changed = false;
        auto* model = new GridModel(3, 2, 1, 1);
        model->setGridColor(GridColors::Editable);
        model->setHandlers(
            [&](int col, int) {
                GridCell c;
                c.text = col == 2 ? CheckText : QStringLiteral("x");
                c.drawn = QStringLiteral("drawn");
                c.changed = changed;
                c.empty = col == 1;
                return c;
            },
            [](int col, int) {
                // Only column 1 is editable, and nothing else; a cell with no access gets no item
                // flags at all.
                return CellAccess { col == 1, false };
            },
            nullptr);
        GridView view(model);
        const QModelIndex a = model->index(1, 1);
        const QModelIndex b = model->index(1, 2);
        QCOMPARE(a.data(Qt::EditRole).toString(), QStringLiteral("x"));
        // Editing uses the text, while display uses the drawn text.
        QCOMPARE(a.data(Qt::DisplayRole).toString(), QStringLiteral("drawn"));
        QCOMPARE(a.data(Qt::BackgroundRole).value<QBrush>().color(), GridColors::Editable);
        // An empty cell is drawn in silver.
        QCOMPARE(a.data(Qt::ForegroundRole).value<QBrush>().color(), GridColors::Silver);
        QVERIFY(b.data(GridModel::CheckRole).toBool());
        QVERIFY(!a.data(GridModel::CheckRole).toBool());
        QCOMPARE(model->flags(b), Qt::NoItemFlags);
        QCOMPARE(model->flags(model->index(0, 1)), Qt::NoItemFlags); // fixed
        changed = true;
        QCOMPARE(a.data(Qt::BackgroundRole).value<QBrush>().color(), GridColors::Changed);
    }

    // What is painted: selection colours unless changed, a check mark for CheckText.
    void paintedCells()
    {
        bool changed = false;
        auto* model = new GridModel(3, 2, 1, 1);
        model->setGridColor(GridColors::Editable);
        model->setHandlers(
            [&](int col, int) {
                GridCell c;
                c.text = col == 2 ? CheckText : QString();
                c.changed = col == 1 && changed;
                return c;
            },
            nullptr, nullptr);
        GridView view(model);
        view.setColumnWidths({ 30, 40, 40 });
        view.setRowHeights(20);
        view.resize(view.gridSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentCell(1, 1);
        // Samples the grabbed viewport a few pixels inside a cell, away from the grid lines.
        auto pixel = [&](int col, int dx, int dy) {
            const QRect r = view.visualRect(model->index(1, col));
            return view.viewport()->grab().toImage().pixelColor(r.left() + dx, r.top() + dy);
        };
        // The current cell is painted with the active highlight colour until it is changed; the
        // changed colour then wins.
        QCOMPARE(pixel(1, 3, 3), view.palette().color(QPalette::Active, QPalette::Highlight));
        changed = true;
        view.viewport()->update();
        QCOMPARE(pixel(1, 3, 3), GridColors::Changed);
        QCOMPARE(pixel(2, 3, 3), GridColors::Editable);
        // Counts dark pixels inside the check cell; more than ten means a mark was drawn.
        int ink = 0;
        const QRect r = view.visualRect(model->index(1, 2));
        const QImage img = view.viewport()->grab().toImage();
        for (int x = r.left() + 1; x < r.right(); ++x)
            for (int y = r.top() + 1; y < r.bottom(); ++y)
                ink += img.pixelColor(x, y).lightness() < 100;
        QVERIFY2(ink > 10, "no check mark painted");
    }

    // keyDown sees navigation keys first, on the grid and in its open editor.
    void keyDownComesFirst()
    {
        auto* model = new GridModel(3, 4, 1, 1);
        model->setHandlers([](int, int) { return GridCell {}; },
            [](int, int) {
                return CellAccess { true, true };
            },
            [](int, int, const QString&) {});
        GridView view(model);
        QList<int> seen;
        // Returning true consumes the key; false lets the grid or the editor handle it.
        view.keyDown = [&](QKeyEvent* e) {
            // QTest presses the Control modifier as a key of its own, so it is left out of the
            // record.
            if (e->key() != Qt::Key_Control)
                seen << e->key();
            if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier)) {
                view.setCurrentCell(view.currentCol(), 3);
                return true;
            }
            if (e->key() == Qt::Key_Right && view.inplaceEditor()) {
                view.setCurrentCell(2, view.currentRow());
                return true;
            }
            return false;
        };
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        view.setCurrentCell(1, 1);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.currentRow(), 3);
        QTest::keyClick(&view, Qt::Key_Up);
        // The hook returned false for Up, so the grid's own navigation ran.
        QCOMPARE(view.currentRow(), 2); // not taken: the grid moves
        QTest::keyClick(&view, Qt::Key_5);
        QLineEdit* e = view.inplaceEditor();
        QVERIFY(e);
        // The Right key reaches the hook even though the editor has focus, and the hook moves the
        // current column.
        QTest::keyClick(e, Qt::Key_Right);
        QCOMPARE(view.currentCol(), 2);
        QCOMPARE(seen, QList<int>({ Qt::Key_End, Qt::Key_Up, Qt::Key_5, Qt::Key_Right }));
    }

    // Header pictures, shaded fixed cells and check marks placed by the text offset.
    void picturesGradientAndCheckOffset()
    {
        QPixmap key(8, 6);
        key.fill(Qt::blue);
        auto* model = new GridModel(3, 2, 1, 1);
        model->setFixedBrush(FixedGradient());
        model->setHandlers(
            [&](int col, int row) {
                GridCell c;
                if (row == 0 && col == 2) {
                    c.picture = key;
                    // The 8×6 picture placed 10 right and 3 down covers the pixel sampled at (12,
                    // 5).
                    c.pictureOffset = { 10, 3 };
                }
                if (row == 1 && col == 2) {
                    c.text = CheckText;
                    c.textOffset = { 4, 6 };
                }
                return c;
            },
            nullptr, nullptr);
        GridView view(model);
        view.setColumnWidths({ 30, 40, 40 });
        view.setRowHeights(30);
        view.setRowHeight(0, 40);
        view.resize(view.gridSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentCell(1, 1);
        const QImage img = view.viewport()->grab().toImage();
        const QRect head = view.visualRect(model->index(0, 2));
        QCOMPARE(img.pixelColor(head.left() + 12, head.top() + 5), QColor(Qt::blue));
        const QRect fixed = view.visualRect(model->index(0, 1));
        const QColor top = img.pixelColor(fixed.center().x(), fixed.top() + 2);
        const QColor bottom = img.pixelColor(fixed.center().x(), fixed.bottom() - 2);
        // The fixed brush must shade the fixed cell lighter at the top than at the bottom, by more
        // than 30 in lightness.
        QVERIFY2(top.lightness() > bottom.lightness() + 30, "no cream-to-silver shading");
        // The mark is centred 6 pixels below the cell's middle.
        const QRect check = view.visualRect(model->index(1, 2));
        int ink = 0;
        qreal sumY = 0;
        for (int x = check.left() + 1; x < check.right(); ++x)
            for (int y = check.top() + 1; y < check.bottom(); ++y)
                if (img.pixelColor(x, y).lightness() < 100) {
                    ++ink;
                    sumY += y;
                }
        QVERIFY(ink > 10);
        // With a text offset of 6 down, the mean height of the dark pixels must lie more than 3
        // below the cell's centre.
        QVERIFY2(sumY / ink > QRectF(check).center().y() + 3, "check mark not moved down by the offset");
        const QRect inGrid = view.cellRect(2, 1);
        QCOMPARE(inGrid.size(), check.size());
        // cellRect is in the view's own coordinates, and visualRect is in the viewport's.
        QCOMPARE(inGrid.topLeft(), view.viewport()->mapTo(&view, check.topLeft()));
    }

    // A grid taller than its place keeps its fixed row in sight, and a cell
    // reached with the keyboard is never left hidden under it.
    void fixedRowsStayWhileScrolling()
    {
        // 41 rows of 19 pixels plus a 30-pixel header do not fit in 200 pixels, so the view must
        // scroll.
        auto* model = new GridModel(3, 41, 1, 1);
        model->setHandlers(
            [](int c, int r) {
                GridCell cell;
                cell.text = r == 0 ? QStringLiteral("Head %1").arg(c) : QStringLiteral("%1/%2").arg(c).arg(r);
                return cell;
            },
            [](int, int) { return CellAccess {}; }, nullptr);
        GridView view(model);
        view.setRowHeights(19);
        view.setRowHeight(0, 30);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.setCurrentCell(1, 40);
        QVERIFY(view.verticalScrollBar()->value() > 0);
        // The fixed row is drawn by a child table laid over the viewport's top, showing only row
        // 0.
        auto* header = view.findChild<QTableView*>();
        QVERIFY(header && header->isVisible());
        QCOMPARE(header->geometry().top(), view.viewport()->geometry().top());
        QCOMPARE(header->height(), 30);
        QVERIFY(!header->isRowHidden(0) && header->isRowHidden(1));
        // What is drawn at the top is the header, not a scrolled cell.
        QCOMPARE(header->indexAt(QPoint(5, 5)).row(), 0);
        // Row 1 is now under the header, so cellRect reports it as not visible.
        QVERIFY(!view.cellRect(1, 1).isValid());

        for (int r = 40; r > 1; --r)
            QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.currentRow(), 1);
        // Walking back up to row 1 scrolls it clear of the 30-pixel header.
        QVERIFY(view.visualRect(model->index(1, 1)).top() >= 30);
        QVERIFY(view.cellRect(1, 1).isValid());
    }
};

QTEST_MAIN(TestGridShared)
#include "tst_gridshared.moc"
