#pragma once
// The view of an editor grid: a QTableView over a GridModel whose fixed row
// and column are ordinary cells (drawn in the fixed colour, never current),
// so that col/row numbers match the grid layouts. It adds what every grid
// page shares:
//   - keyPress: the page's ...KeyPress handler sees each printable character
//     typed on the grid and in its in-place editor (Enter, Escape, Backspace,
//     Tab and Delete never reach it); it may change the character (upper
//     case) or refuse it by setting it to QChar();
//   - a character the current cell's mask refuses changes nothing, not even
//     the text the opening editor has selected (MaskRefusesKey);
//   - Ctrl+C copies the selected cells as drawn, tab-separated, or what
//     copyText gives;
//   - rx/ry: where the mouse went down last (the shared mouse-down handler),
//     which the ...DblClick handlers use to treat a double click on the
//     current cell as a space key (see dblClickIsOnCurrent);
//   - keyDown: every key (arrows, Ctrl+End, ...) on the grid or in its
//     editor, before anything else; returning true swallows it;
//   - cellRect and topLeftChanged: to keep a "..." button floating over a
//     cell of the current row while the grid scrolls;
//   - EditorFreeLength and NameKeyRefused: the 32-character name limit;
//   - the fixed rows stay in place when a tall grid scrolls (a frozen copy
//     of them lies over the top of the cells), like the header of any grid.
// Usage: construct with the GridModel, set column widths and row heights
// (setRowHeights, then setRowHeight for a taller header), wire keyPress,
// keyDown and dblClick to the page's handlers and cellSelected to its
// SelectCell side effects.
#include "editors/gridmodel.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <initializer_list>

class QKeyEvent;
class QLineEdit;
class GridDelegate;

class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(GridModel* model, QWidget* parent = nullptr);

    GridModel* gridModel() const { return model_; }
    GridDelegate* gridDelegate() const { return delegate_; }

    // Designed widths at the normal font, grown in proportion to a larger one.
    void setColumnWidths(std::initializer_list<int> widths);
    // Never less than the font needs: the designed heights hold at the
    // normal font and grow with a larger one.
    void setRowHeights(int height);
    // Widens a column whose designed width cannot show these texts in the
    // font in use (fonts differ between platforms), keeping 4 pixels spare
    // after the text offset.
    void ensureColumnFits(int col, const QStringList& texts, int offset = 4);
    // The same for the texts the cells show now (headers, numbers, default
    // names), each at its own offset.
    void ensureColumnsFitCells();
    // Width and height of all cells plus the frame: the grid's natural size.
    QSize gridSize() const;

    int currentCol() const { return currentIndex().isValid() ? currentIndex().column() : -1; }
    int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
    void setCurrentCell(int col, int row);

    // Position of the last mouse-down, in viewport coordinates.
    int rx = -1;
    int ry = -1;
    // The cell under (rx, ry) is the current cell and lies in one of columns.
    bool dblClickIsOnCurrent(std::initializer_list<int> columns) const;

    std::function<void(QChar& key)> keyPress;
    std::function<bool(QKeyEvent* event)> keyDown;
    std::function<void()> dblClick;
    // What Ctrl+C puts on the clipboard instead of selectedCellsText().
    std::function<QString()> copyText;

    // The selected cells (or the current one) as drawn, one line a row, cells
    // separated by tabs; a check mark as its "X".
    QString selectedCellsText() const;

    // The cell's rectangle in the grid widget's own coordinates; invalid for
    // a cell scrolled under the fixed rows.
    QRect cellRect(int col, int row) const;
    // Height of the fixed rows that stay in place.
    int fixedRowsHeight() const;

    // Keeps the cell out from under the fixed rows as well.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The open in-place editor, or null.
    QLineEdit* inplaceEditor() const;
    bool forwardingKey() const { return forwardingKey_; }

signals:
    void cellSelected(int col, int row);
    // The grid scrolled: cells moved under fixed widgets.
    void topLeftChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString&) override { }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    friend class GridDelegate;
    // The typed key would only clear the current cell: its mask refuses it.
    bool maskRefuses(QChar key) const;

    GridModel* model_;
    GridDelegate* delegate_;
    bool forwardingKey_ = false;
    bool settingCurrent_ = false;
    QTableView* frozen_ = nullptr; // the fixed rows, over the top of the cells
};

// How much larger than the normal 9-point font the application's font is;
// never below 1, so that the designed pixel sizes hold at the normal font.
double FontScale(const QWidget* widget);

// The printable character a key event types (what keyPress handlers see);
// null for control keys and Ctrl/Alt combinations.
QChar TypedCharacter(const QKeyEvent* event);
// Length of the in-place editor's text minus its selection; 0 without editor.
int EditorFreeLength(const GridView& grid);
// A printable key (code 32 or above) is refused once a name holds 32 characters.
bool NameKeyRefused(const GridView& grid, QChar key);
