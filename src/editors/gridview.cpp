/*
 * Shows a GridModel in a table view whose fixed row and column are ordinary cells, and adds the
 * behaviour the grid pages share. The constructor hides the headers, makes the first non-fixed
 * cell current and, when there are fixed rows above scrolling ones, lays a second non-interactive
 * table over the viewport's top. That overlay shares the model and delegate, shows only the fixed
 * rows and follows this view's column widths, fixed row heights and horizontal scrolling. Each key
 * goes through keyDown, then Ctrl+C, then keyPress, then the current cell's mask, and only then
 * reaches QTableView. Mouse positions are stored in rx/ry before the base class handles the click.
 */
#include "editors/gridview.h"

#include "editors/griddelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

GridView::GridView(GridModel* model, QWidget* parent)
    : QTableView(parent)
    , model_(model)
    , delegate_(new GridDelegate(this))
{
    // Reparenting makes the view own the model, so the model is deleted with it.
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(delegate_);
    // Headers are hidden because the fixed row and column are drawn as cells. A minimum section
    // size of 1 lets designed widths and heights narrower than the style's default take effect.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets a typed character open the in-place editor; keyPressEvent filters that
    // character first.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // With tab navigation off, Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, model_->gridColor());
    setPalette(p);
    // Runs only when at least one non-fixed row and one non-fixed column exist. The first such
    // cell becomes current; note that setCurrentCell takes the column first.
    if (model_->rowCount() > model_->fixedRows() && model_->columnCount() > model_->fixedCols()) {
        // Quietly: the page whose handlers draw the cells is still being
        // built, and an assistive tool told of the new current cell would
        // ask for its text at once.
        const QSignalBlocker quiet(selectionModel());
        setCurrentCell(model_->fixedCols(), model_->fixedRows());
    }

    // The overlay is built only when some rows are fixed and at least one row scrolls beneath
    // them.
    if (model_->fixedRows() > 0 && model_->fixedRows() < model_->rowCount()) {
        // Pixel scrolling, so that no row hides half under the fixed ones.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // It draws through the same model and delegate, so its cells look identical. With no
        // focus, selection or editing, presses over the fixed rows land on it and change nothing.
        frozen_ = new QTableView(this);
        frozen_->setModel(model_);
        frozen_->setItemDelegate(delegate_);
        frozen_->horizontalHeader()->hide();
        frozen_->verticalHeader()->hide();
        frozen_->horizontalHeader()->setMinimumSectionSize(1);
        frozen_->verticalHeader()->setMinimumSectionSize(1);
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setSelectionMode(QAbstractItemView::NoSelection);
        frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setWordWrap(false);
        frozen_->setPalette(p);
        frozen_->setAccessibleName(QString::fromUtf8("Nagłówek"));
        // Every scrolling row is hidden in the overlay, so it shows the fixed rows alone.
        for (int r = model_->fixedRows(); r < model_->rowCount(); ++r)
            frozen_->setRowHidden(r, true);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int width) { frozen_->setColumnWidth(col, width); });
        // Only fixed-row heights are copied. Geometry is recomputed on every row resize, because
        // the overlay's height is the sum of the fixed rows.
        connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int height) {
            if (row < model_->fixedRows())
                frozen_->setRowHeight(row, height);
            updateGeometries();
        });
        // Only horizontal scrolling is mirrored; vertically the overlay stays put while the cells
        // move under it.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, frozen_->horizontalScrollBar(),
            &QScrollBar::setValue);
    }
}

// Sums this view's heights of the fixed rows: for example, one fixed row 24 pixels tall gives 24.
int GridView::fixedRowsHeight() const
{
    int h = 0;
    for (int r = 0; r < model_->fixedRows(); ++r)
        h += rowHeight(r);
    return h;
}

// After the base layout, places the overlay over the top of the viewport and copies the grid-line
// settings. The overlay is raised so it stays above the viewport.
void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!frozen_)
        return;
    frozen_->setShowGrid(showGrid());
    frozen_->setGridStyle(gridStyle());
    const QRect v = viewport()->geometry();
    // The height is clipped to the viewport: 24 pixels of fixed rows in a viewport 20 tall gives
    // 20.
    frozen_->setGeometry(v.x(), v.y(), v.width(), std::min(fixedRowsHeight(), v.height()));
    // Re-syncs the overlay's horizontal offset, because a relayout can change it without a
    // valueChanged signal reaching the overlay.
    frozen_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozen_->raise();
}

// The base scroll sees nothing of the overlay. A cell whose top ends inside the fixed rows is
// pulled down by the overlap: with fixed rows 24 tall and the cell's top at 10, the scroll value
// drops by 14. This works in pixels because the constructor set per-pixel vertical scrolling.
void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!frozen_ || !index.isValid() || index.row() < model_->fixedRows())
        return;
    const int covered = fixedRowsHeight() - visualRect(index).top();
    if (covered > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - covered);
}

// For example, a 12-point application font gives 12 / 9 ≈ 1.33, and an 8-point font gives 1.0.
double FontScale(const QWidget* widget)
{
    constexpr double NormalPoints = 9.0;
    // The application's font for this kind of widget: a grid given a larger
    // font of its own on purpose keeps its designed sizes.
    return std::max(1.0, QFontInfo(QApplication::font(widget)).pointSizeF() / NormalPoints);
}

// Widths are applied from column 0 on, in the order given; columns past the list keep their width.
// A designed width of 30 at a 12-point font becomes 40.
void GridView::setColumnWidths(std::initializer_list<int> widths)
{
    const double scale = FontScale(this);
    int c = 0;
    for (int w : widths)
        setColumnWidth(c++, qRound(w * scale));
}

void GridView::setRowHeights(int height)
{
    // The designed height at the normal font; a larger font needs more.
    height = std::max(qRound(height * FontScale(this)), fontMetrics().height() + 6);
    // Fixed mode with a matching default size means rows added later get the same height. The
    // loop's resizes also reach the overlay through sectionResized.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(height);
    for (int r = 0; r < model_->rowCount(); ++r)
        setRowHeight(r, height);
}

// The needed width is the widest text plus the offset plus 4, and the column only ever grows. A
// 30-pixel text at offset 4 needs 38.
void GridView::ensureColumnFits(int col, const QStringList& texts, int offset)
{
    const QFontMetrics fm(font());
    int needed = 0;
    for (const QString& t : texts)
        needed = std::max(needed, fm.horizontalAdvance(t) + offset + 4);
    if (needed > columnWidth(col))
        setColumnWidth(col, needed);
}

void GridView::ensureColumnsFitCells()
{
    const QFontMetrics fm(font());
    for (int col = 0; col < model_->columnCount(); ++col) {
        int needed = 0;
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QModelIndex i = model_->index(row, col);
            // Check cells are skipped, because a mark is drawn there instead of their text.
            if (i.data(GridModel::CheckRole).toBool())
                continue;
            const int offset = i.data(GridModel::TextOffsetRole).toPoint().x();
            needed = std::max(needed, offset + fm.horizontalAdvance(i.data(Qt::DisplayRole).toString()) + 4);
        }
        if (needed > columnWidth(col))
            setColumnWidth(col, needed);
    }
}

// The natural size is the sum of all column widths and row heights, plus the frame on both sides,
// plus one pixel for the closing grid line when lines are shown.
QSize GridView::gridSize() const
{
    int w = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        w += columnWidth(c);
    int h = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        h += rowHeight(r);
    const int f = 2 * frameWidth();
    return { w + f + (showGrid() ? 1 : 0), h + f + (showGrid() ? 1 : 0) };
}

void GridView::setCurrentCell(int col, int row)
{
    const QModelIndex i = model_->index(row, col);
    // As a click does: the cell alone selected, and the anchor of a range
    // selected with Shift from here on, whatever modifier keys are down.
    if (!i.isValid())
        return;
    settingCurrent_ = true;
    setCurrentIndex(i);
    settingCurrent_ = false;
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // ClearAndSelect while setCurrentCell runs, so Ctrl or Shift held down cannot extend the
    // selection.
    if (settingCurrent_)
        return QItemSelectionModel::ClearAndSelect;
    return QTableView::selectionCommand(index, event);
}

bool GridView::dblClickIsOnCurrent(std::initializer_list<int> columns) const
{
    // rx/ry are viewport coordinates, which is what indexAt expects.
    const QModelIndex i = indexAt(QPoint(rx, ry));
    if (!i.isValid() || i != currentIndex())
        return false;
    for (int c : columns)
        if (c == i.column())
            return true;
    return false;
}

QLineEdit* GridView::inplaceEditor() const
{
    // A closed editor is hidden at once and deleted later.
    QLineEdit* e = delegate_->openEditor();
    // A hidden editor counts as closed, so callers get null for it.
    return e && !e->isHidden() ? e : nullptr;
}

QRect GridView::cellRect(int col, int row) const
{
    const QRect r = visualRect(model_->index(row, col));
    // Invalid when the cell is not visible, or, with an overlay, when a scrolling row's top lies
    // under the fixed rows. The visual rectangle is in viewport coordinates, and translating it by
    // the viewport's offset gives widget coordinates.
    if (!r.isValid() || (row >= model_->fixedRows() && r.top() < fixedRowsHeight() && frozen_))
        return QRect();
    return r.translated(viewport()->geometry().topLeft());
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // A key the open editor passed on has been offered to keyDown already.
    const QLineEdit* editor = inplaceEditor();
    const bool fromEditor = editor && editor->hasFocus();
    // A non-null keyDown that returns true swallows the key before copying or typing is
    // considered.
    if (keyDown && !fromEditor && keyDown(event)) {
        event->accept();
        return;
    }
    if (!fromEditor && event->matches(QKeySequence::Copy)) {
        // copyText, when set, replaces the default tab-separated text.
        QGuiApplication::clipboard()->setText(copyText ? copyText() : selectedCellsText());
        event->accept();
        return;
    }
    QChar k = TypedCharacter(event);
    const bool character = !k.isNull();
    // keyPress may replace k (for example with upper case) or null it to refuse the character.
    if (keyPress && character) {
        keyPress(k);
        if (k.isNull()) {
            event->accept();
            return;
        }
    }
    // Swallowing a refused character keeps AnyKeyPressed from opening the editor with it.
    if (character && maskRefuses(k)) {
        event->accept();
        return;
    }
    // The key may open the in-place editor, which must not run the handlers again.
    forwardingKey_ = true;
    // When keyPress changed the character, a copy of the event carrying the new text goes on: 'a'
    // made 'A' reaches the editor as 'A'.
    if (character && k != event->text().at(0)) {
        QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(k));
        QTableView::keyPressEvent(&changed);
    } else {
        QTableView::keyPressEvent(event);
    }
    forwardingKey_ = false;
}

bool GridView::maskRefuses(QChar key) const
{
    const QModelIndex i = currentIndex();
    // Non-editable cells are never refused here: the key only moves or does nothing.
    if (!i.isValid() || !(model_->flags(i) & Qt::ItemIsEditable))
        return false;
    return MaskRefusesKey(ConvertEditMask(i.data(GridModel::EditMaskRole).toString()), key, inplaceEditor());
}

QString GridView::selectedCellsText() const
{
    // With no selection the current cell alone is copied. Otherwise the bounding rectangle of the
    // selection is copied, and unselected cells inside it become empty fields. For example,
    // selecting (row 1, col 1) and (row 2, col 3) gives two lines of three fields.
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    if (cells.isEmpty())
        return QString();
    // Starting past the last row and column, and at -1, lets the first cell set all four bounds.
    int top = model_->rowCount(), bottom = -1, left = model_->columnCount(), right = -1;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList line;
        for (int col = left; col <= right; ++col) {
            const QModelIndex i = model_->index(row, col);
            // A check mark is drawn where the cell holds CheckText: its "X" is copied.
            line << (cells.contains(i) ? i.data(Qt::DisplayRole).toString().trimmed() : QString());
        }
        lines << line.join(u'\t');
    }
    return lines.join(u'\n');
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    // The item view receives mouse events from its viewport, so these are viewport coordinates.
    rx = event->position().toPoint().x();
    ry = event->position().toPoint().y();
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    rx = event->position().toPoint().x();
    ry = event->position().toPoint().y();
    QTableView::mouseDoubleClickEvent(event);
    // dblClick runs after the base handling, so the current cell has already moved to the clicked
    // one.
    if (dblClick)
        dblClick();
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Only a valid current cell is reported, column first.
    if (current.isValid())
        emit cellSelected(current.column(), current.row());
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Fired for every scroll on either axis.
    emit topLeftChanged();
}

QChar TypedCharacter(const QKeyEvent* event)
{
    const QString t = event->text();
    // Returns null for empty text, control characters below space, DEL (0x7F), and anything typed
    // with Ctrl or Alt held.
    if (t.isEmpty() || t.at(0).unicode() < u' ' || t.at(0).unicode() == 0x7F
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QChar();
    return t.at(0);
}

int EditorFreeLength(const GridView& grid)
{
    const QLineEdit* e = grid.inplaceEditor();
    // For example, text "abcd" with "bc" selected gives 2; typing replaces the selection, so that
    // part does not count.
    return e ? int(e->text().size() - e->selectedText().size()) : 0;
}

bool NameKeyRefused(const GridView& grid, QChar key)
{
    // For example, 32 characters with one selected gives 31, so a character is still accepted and
    // replaces the selected one.
    return key.unicode() >= 32 && EditorFreeLength(grid) >= 32;
}
