/*
 * Answers the view by calling the page's handlers on every query, with nothing cached. data builds
 * the cell through the draw handler and maps it to roles, and flags asks the select handler.
 * setData passes the text to the edit handler and then redraws the whole grid. Without handlers,
 * cells are default-empty, non-fixed cells are selectable but not editable, and edits are refused.
 */
#include "editors/gridmodel.h"

#include <QLinearGradient>

namespace
{
const QString CheckSpoken = QString(QChar(0x2713)); // a check mark
const QString ChangedSpoken = QString::fromUtf8("zmienione, do zapisu");
} // namespace

QBrush FixedGradient()
{
    QLinearGradient g(0, 0, 0, 1);
    // ObjectMode stretches 0..1 over each filled rectangle, so one brush shades every fixed cell
    // from top to bottom whatever its height.
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, GridColors::Cream);
    g.setColorAt(1, GridColors::Silver);
    return QBrush(g);
}

GridModel::GridModel(int cols, int rows, int fixedCols, int fixedRows, QObject* parent)
    : QAbstractTableModel(parent)
    , cols_(cols)
    , rows_(rows)
    , fixedCols_(fixedCols)
    , fixedRows_(fixedRows)
{
}

void GridModel::setHandlers(DrawCell draw, SelectCell select, SetEditText edit)
{
    draw_ = std::move(draw);
    select_ = std::move(select);
    edit_ = std::move(edit);
}

void GridModel::refresh()
{
    // A grid with no rows or columns emits nothing, since its indexes would be invalid.
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

void GridModel::refreshCell(int col, int row)
{
    const QModelIndex i = index(row, col);
    if (i.isValid())
        emit dataChanged(i, i);
}

GridCell GridModel::cell(int col, int row) const
{
    // Without a draw handler the cell is the default one: empty text at offset (2, 2).
    return draw_ ? draw_(col, row) : GridCell {};
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column();
    const int row = index.row();
    const bool fixed = isFixed(col, row);
    // Roles that do not need the cell's contents.
    if (role == FixedRole)
        return fixed;

    // Every other role calls the draw handler again, and paint asks for several roles, so the
    // handler runs many times for each painted cell.
    const GridCell c = cell(col, row);
    switch (role) {
    case Qt::EditRole: return c.text;
    // Falls back to the text when drawn is unset.
    case Qt::DisplayRole: return c.drawn.value_or(c.text);
    case CheckRole: return !fixed && c.text == CheckText;
    case ChangedRole: return !fixed && c.changed;
    case EditMaskRole: return c.editMask;
    case TextOffsetRole: return c.textOffset;
    case HighlightRole: return !fixed && c.highlight;
    case PictureRole: return c.picture.isNull() ? QVariant() : QVariant(c.picture);
    case PictureOffsetRole: return c.pictureOffset;
    // What a screen reader says: the drawn text, a check mark as checked,
    // and that the field waits to be written.
    case Qt::AccessibleTextRole:
        return !fixed && c.text == CheckText ? CheckSpoken : c.drawn.value_or(c.text).trimmed();
    case Qt::CheckStateRole: return !fixed && c.text == CheckText ? QVariant(Qt::Checked) : QVariant();
    case Qt::AccessibleDescriptionRole: return !fixed && c.changed ? ChangedSpoken : QString();
    case Qt::BackgroundRole:
        // Precedence: changed (non-fixed cells only), then the cell's own colour, then the fixed
        // brush or the grid colour. A fixed cell therefore never shows #FF8080.
        if (!fixed && c.changed)
            return QBrush(GridColors::Changed);
        if (c.background)
            return QBrush(*c.background);
        return fixed ? fixedBrush_ : QBrush(gridColor_);
    case Qt::ForegroundRole:
        // empty wins over dimmed. An invalid value lets the delegate fall back to black.
        if (c.empty)
            return QBrush(GridColors::Silver);
        if (c.dimmed)
            return QBrush(GridColors::Gray);
        return {};
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !edit_)
        return false;
    edit_(index.column(), index.row(), value.toString());
    // An edit may change neighbours too (a serial changes the name shown).
    refresh();
    // Reports success whenever a handler was called, whatever the handler did with the text.
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // Fixed cells get no flags at all, so they can never become current or editable.
    if (!index.isValid() || isFixed(index.column(), index.row()))
        return Qt::NoItemFlags;
    const CellAccess a = select_ ? select_(index.column(), index.row()) : CellAccess {};
    if (!a.canSelect)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (a.editing)
        f |= Qt::ItemIsEditable;
    return f;
}
