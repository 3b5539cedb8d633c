#pragma once
// The model behind every editor grid. Cells keep the grid's own addressing:
// (col, row) with the fixed header row(s) and column(s) inside the grid, so
// the page handlers use the same numbers as the layouts they implement.
// Nothing is cached: every data() call asks the page's drawCell handler
// (for example SG_CZDrawCell), which computes the cell from ControllerMemory
// and the NamesStore. Edits reach the page's setEditText handler (for
// example SG_CZSetEditText) with the editor's text at every keystroke.
//
// Roles: EditRole = cell text (the in-place editor's starting value),
// DisplayRole = drawn text, BackgroundRole = ChangedColor when the field
// differs from ModuleCopy else the cell's colour, ForegroundRole = silver
// for empty slots and gray for linked/unsupported cells, CheckRole = the
// cell text is CheckText, plus the edit mask, the text offset and a picture.
// Assistive tools get the drawn text, a check mark as Qt::Checked and a
// changed field in the description.
//
// Usage: new GridModel(cols, rows, fixedCols, fixedRows), setGridColor /
// setFixedColor (or setFixedBrush(FixedGradient()) for the cream-to-silver
// look), setHandlers(drawCell, selectCell, setEditText), then a GridView on
// it. After changing ConfigImage outside the grid, call refresh().
#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <functional>
#include <optional>

namespace GridColors
{
inline const QColor Changed { 0xFF, 0x80, 0x80 }; // #FF8080: not yet written
inline const QColor Editable { 0xD9, 0xE9, 0xEA }; // #D9E9EA: editing cells
inline const QColor Silver { 0xC0, 0xC0, 0xC0 }; // empty slots, fixed cells
inline const QColor Gray { 0x80, 0x80, 0x80 }; // linked or unsupported
inline const QColor Window { 0xFF, 0xFF, 0xFF };
inline const QColor ButtonFace { 0xF0, 0xF0, 0xF0 };
inline const QColor Cream { 0xFF, 0xFB, 0xF0 };
} // namespace GridColors

// Fixed cells shaded from cream at the top to silver at the bottom.
QBrush FixedGradient();

// A yes/no flag is kept in its cell as three blanks and "X" and drawn as a check mark.
inline const QString CheckText = QStringLiteral("   X");

struct GridCell {
    QString text; // cell text; the editor starts from it
    std::optional<QString> drawn; // drawn text when it differs from text
    bool changed = false; // Differs over the cell's field
    bool empty = false; // silver text (empty device slot)
    bool dimmed = false; // gray text (linked or unsupported)
    bool highlight = true; // selection colours apply when not changed
    std::optional<QColor> background; // instead of the grid's colour
    QString editMask; // "99999999;0; " notation; empty = free text
    // From the cell's top-left corner; a check mark is centred across the
    // cell and moved down by textOffset.y().
    QPoint textOffset { 2, 2 };
    QPixmap picture; // drawn after the text, for example a key in a header
    QPoint pictureOffset; // from the cell's top-left corner
};

// What a cell allows; computed by the page's SelectCell handler.
struct CellAccess {
    bool canSelect = true; // may become the current cell
    bool editing = false; // the in-place editor may open
};

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        CheckRole = Qt::UserRole + 1,
        ChangedRole,
        FixedRole,
        EditMaskRole,
        TextOffsetRole,
        HighlightRole,
        PictureRole,
        PictureOffsetRole,
    };

    using DrawCell = std::function<GridCell(int col, int row)>;
    using SelectCell = std::function<CellAccess(int col, int row)>;
    using SetEditText = std::function<void(int col, int row, const QString& text)>;

    GridModel(int cols, int rows, int fixedCols, int fixedRows, QObject* parent = nullptr);

    void setHandlers(DrawCell draw, SelectCell select, SetEditText edit);
    void setGridColor(const QColor& c) { gridColor_ = c; }
    void setFixedColor(const QColor& c) { fixedBrush_ = QBrush(c); }
    void setFixedBrush(const QBrush& b) { fixedBrush_ = b; }
    QColor gridColor() const { return gridColor_; }
    int fixedCols() const { return fixedCols_; }
    int fixedRows() const { return fixedRows_; }
    bool isFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

    // The whole grid (or one cell) is to be drawn again.
    void refresh();
    void refreshCell(int col, int row);

    // The computed cell, as the page's drawCell handler gives it.
    GridCell cell(int col, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int cols_;
    int rows_;
    int fixedCols_;
    int fixedRows_;
    QColor gridColor_ = GridColors::Window;
    QBrush fixedBrush_ { GridColors::ButtonFace };
    DrawCell draw_;
    SelectCell select_;
    SetEditText edit_;
};
