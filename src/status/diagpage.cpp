/*
 * Builds the diagnostics grid. FillDiagRows packs every registered device from the configuration
 * image into rows, storing its kind, slot and name as text. SG_diagCellLook then decides, from
 * those texts and the live status, what each data cell shows and how it is coloured. The grid
 * model reads cells through gridCell, while DiagDelegate paints them with SG_diagDrawCell and asks
 * SG_diagHint for tooltips, so the three paths share one look. refresh rebuilds the rows, and tick
 * repaints only when the live status or the link flags differ from the last snapshot.
 */
#include "status/diagpage.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "editors/griddelegate.h"
#include "protocol/catalogue.h"
#include "protocol/commandengine.h"
#include "protocol/levels.h"
#include "status/rssiwindow.h"
#include "words/texts.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace
{
const QString PageCaption = QStringLiteral("Diagnostyka");
// Column headers; column 0 has none.
const QString Headers[DiagPage::ColCount] = { QString(), QStringLiteral("Typ"), QStringLiteral("nr"),
    QStringLiteral("Nazwa"), QString::fromUtf8("Sabotaż"), QStringLiteral(" FTB"), QStringLiteral(" FTR"),
    QStringLiteral("Poziom") };
const QString ControllerKind = QStringLiteral("KVR-210");
const QString ControllerName = QStringLiteral("Kontroler") + QStringLiteral(" KVR-210");
const QString FlagSet = QStringLiteral("   !");
const QString FlagClear = QStringLiteral(" OK");
// FlagClear plus a trailing space. SG_diagHint recognises the tamper-memory state by this exact
// text.
const QString FlagMemory = QStringLiteral(" OK ");
const QString TamperMemoryHint = QString::fromUtf8("pamięć sabotażu");
const QString ClearLevelsText = QStringLiteral("Kasuj pomiary");
const QString ClearTamperText = QString::fromUtf8("Kasuj pamięć sab.");
const QString RfViewText = QString::fromUtf8("Podgląd RF");

const QColor FlagRed(0xFF, 0x00, 0x00);
const QColor FlagGreen(0x00, 0x80, 0x00);
const QColor FlagFont(0xFF, 0xFF, 0x00);
const QColor OffFont = GridColors::Gray;
const QColor OffFill = GridColors::Silver;
const QColor MarkerRed(0xFF, 0x00, 0x00);

constexpr int TamperCol = 4;
constexpr int FtbCol = 5;
constexpr int FtrCol = 6;
constexpr int SlotCol = 2;
constexpr int ControllerRow = 1;
constexpr int FirstDeviceRow = 2;
constexpr int TextInset = 2;
constexpr int SlotTextShift = 5;
constexpr int MarkerInset = 3;
constexpr int LevelParts = 3;

// One block of rows: the device kind, the offset of its serial table in ConfigImage (4 bytes per
// slot) and its slot count.
struct Region {
    DeviceKind kind;
    int serials;
    int count;
};
// The order of the rows.
constexpr Region Regions[] = {
    { KindDetector, Mem::DetectorSerials, Mem::DetectorCount },
    { KindSiren, Mem::SirenSerials, Mem::SirenCount },
    { KindRemote, Mem::RemoteSerials, Mem::RemoteCount },
};

class DiagDelegate : public GridDelegate
{
public:
    DiagDelegate(GridView* view, const DiagPage& page)
        : GridDelegate(view)
        , view_(view)
        , page_(page)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Fixed header cells keep the base delegate's painting.
        if (index.data(GridModel::FixedRole).toBool()) {
            GridDelegate::paint(painter, option, index);
            return;
        }
        DiagCellLook look = page_.SG_diagCellLook(index.column(), index.row());
        // Only cells marked highlight get the selection colours, applied to look's fill and font
        // before drawing.
        if (look.highlight)
            HighlightIfSelected(option, view_->currentIndex() == index, look.fill, look.font);
        // The clip keeps text and level bars inside the cell. Save and restore undo the font and
        // the clip before the next cell.
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        page_.SG_diagDrawCell(*painter, option.rect, index.column(), look);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        // Other help events, and invalid indexes, go to the base delegate.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return GridDelegate::helpEvent(event, view, option, index);
        const QString hint = page_.SG_diagHint(index.column(), index.row());
        // An empty hint hides any tooltip still showing from another cell. Returning true marks
        // the event as handled either way.
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), hint, view->viewport(), view->visualRect(index));
        return true;
    }

private:
    GridView* view_;
    const DiagPage& page_;
};
} // namespace

DiagPage::DiagPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , Charts(context.engine)
    , context_(context)
{
    setObjectName(QStringLiteral("TS_diag"));
    setWindowTitle(PageCaption);
    setAccessibleName(PageCaption);

    auto* model = new GridModel(ColCount, RowCount, 1, 1);
    model->setGridColor(GridColors::Editable);
    model->setFixedColor(GridColors::Silver);
    // Cell contents come from gridCell.
    model->setHandlers([this](int c, int r) { return gridCell(c, r); },
        [](int, int) {
            return CellAccess { true, false };
        },
        nullptr);
    SG_diag = new GridView(model, this);
    SG_diag->setObjectName(QStringLiteral("SG_diag"));
    SG_diag->setAccessibleName(PageCaption);
    SG_diag->setItemDelegate(new DiagDelegate(SG_diag, *this));
    SG_diag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These are starting widths; ensureColumnFits then widens a column to fit its longest text.
    SG_diag->setColumnWidths({ 40, 66, 30, 150, 55, 55, 55, 210 });
    const QFontMetrics fm(SG_diag->font());
    // Rows are at least 19 pixels high, or the font height plus both insets and one pixel.
    SG_diag->setRowHeights(std::max(19, fm.height() + 2 * TextInset + 1));
    SG_diag->ensureColumnFits(1, { DeviceKindText(KindDetector), DeviceKindText(KindSiren), ControllerKind });
    // Slot numbers are drawn shifted right, so their column must fit "32" with the extra shift.
    SG_diag->ensureColumnFits(SlotCol, { QStringLiteral("32") }, TextInset + SlotTextShift);
    SG_diag->ensureColumnFits(3, { ControllerName });
    SG_diag->ensureColumnFits(TamperCol, { Headers[TamperCol], FlagMemory });
    for (int col : { FtbCol, FtrCol })
        SG_diag->ensureColumnFits(col, { Headers[col], FlagClear });
    // Three labels side by side.
    const int label = fm.horizontalAdvance(LevelLabel(255, true)) + 2 * TextInset;
    if (SG_diag->columnWidth(LevelCol) < LevelParts * label)
        SG_diag->setColumnWidth(LevelCol, LevelParts * label);
    SG_diag->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG_diag->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The fixed width is the whole grid plus the always-shown vertical scroll bar, so no
    // horizontal scrolling is needed.
    SG_diag->setFixedWidth(SG_diag->gridSize().width() + SG_diag->verticalScrollBar()->sizeHint().width());
    SG_diag->dblClick = [this] { SG_diagDblClick(); };
    SG_diag->keyDown = [this](QKeyEvent* e) {
        // The keyboard's way to switch the level labels.
        const bool toggle
            = e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Returning false leaves the key to the grid's usual handling.
        if (!toggle || SG_diag->currentCol() != LevelCol)
            return false;
        toggleUnit();
        return true;
    };

    // Makes a named push button with a standard icon and connects its click to handler.
    const auto button
        = [this](const char* name, const QString& text, QStyle::StandardPixmap icon, auto handler) {
              auto* b = new QPushButton(style()->standardIcon(icon), text, this);
              b->setObjectName(QString::fromLatin1(name));
              b->setAccessibleName(text);
              connect(b, &QPushButton::clicked, this, handler);
              return b;
          };
    BB_kasRSSI
        = button("BB_kasRSSI", ClearLevelsText, QStyle::SP_DialogResetButton, [this] { BB_kasRSSIClick(); });
    BB_KasMTMP
        = button("BB_KasMTMP", ClearTamperText, QStyle::SP_DialogResetButton, [this] { BB_KasMTMPClick(); });
    BB_wykr = button("BB_wykr", RfViewText, QStyle::SP_FileDialogContentsView, [this] { BB_wykrClick(); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { BB_kasRSSI, BB_KasMTMP, BB_wykr })
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->addWidget(SG_diag);
    row->addLayout(buttons);
    row->addStretch(1);

    // Charts is constructed before this body runs, so the window can be given it here. Only
    // BB_wykrClick shows the window.
    Form_RSSI = std::make_unique<TForm_RSSI>(Charts, context_.settings);
    FillDiagRows();
}

DiagPage::~DiagPage() = default;

void DiagPage::refresh()
{
    FillDiagRows();
    // Taking the snapshot here keeps the next tick from repainting the same state again.
    shown_ = { context_.live, context_.engine.Conn.Connected, context_.engine.Transfer.DataLoaded };
    SG_diag->gridModel()->refresh();
}

void DiagPage::tick()
{
    const Shown now { context_.live, context_.engine.Conn.Connected, context_.engine.Transfer.DataLoaded };
    // Shown compares the whole LiveStatus and both link flags, so any change to a flag or a level
    // repaints.
    if (now == shown_)
        return;
    shown_ = now;
    // Only the viewport is repainted; the row texts are not rebuilt here.
    SG_diag->viewport()->update();
}

bool DiagPage::liveColours() const
{
    // Colours are live only with a connection and loaded data; otherwise flags are drawn gray and
    // level bars take the background.
    return context_.engine.Conn.Connected && context_.engine.Transfer.DataLoaded;
}

void DiagPage::FillDiagRows()
{
    // Column 0 and row 0 are never stored, because cellText computes them.
    for (int col = 1; col < ColCount; ++col)
        for (int row = 1; row < RowCount; ++row)
            cells_[size_t(col)][size_t(row)].clear();
    cells_[1][ControllerRow] = ControllerKind;
    cells_[3][ControllerRow] = ControllerName;
    int row = FirstDeviceRow;
    for (const Region& region : Regions) {
        // Rows are packed: a slot whose serial is 0 takes no row, so the slot number is kept in
        // SlotCol. With detectors 1 and 3 registered, rows 2 and 3 hold slots 1 and 3, and the
        // sirens start at row 4. Rows after the last device stay empty.
        for (int slot = 1; slot <= region.count && row < RowCount; ++slot) {
            // Each serial takes 4 bytes; slot 1 sits at region.serials.
            const uint32_t serial = ReadSerial(context_.memory.ConfigImage, region.serials + 4 * (slot - 1));
            if (serial == 0)
                continue;
            // The kind is stored as a number, which SG_diagCellLook parses back.
            cells_[1][size_t(row)] = QString::number(int(region.kind));
            cells_[SlotCol][size_t(row)] = QString::number(slot);
            cells_[3][size_t(row)] = context_.names.NameText(region.kind, serial);
            ++row;
        }
    }
}

QString DiagPage::cellText(int col, int row) const
{
    if (col < 0 || col >= ColCount || row < 0 || row >= RowCount)
        return QString();
    if (row == 0)
        return Headers[col];
    if (col == 0)
        return PadLeft(QString::number(row - 1), 3);
    return cells_[size_t(col)][size_t(row)];
}

GridCell DiagPage::gridCell(int col, int row) const
{
    GridCell c;
    c.text = cellText(col, row);
    // The header row and the number column carry only their text.
    if (row == 0 || col == 0)
        return c;
    const DiagCellLook look = SG_diagCellLook(col, row);
    if (look.levels) {
        QStringList labels;
        // Three labels, in dBm when SG_diagTag is 1, joined by "|".
        for (int i = 0; i < LevelParts; ++i)
            labels << LevelLabel(LevelSample(look.level, i), SG_diagTag == 1);
        c.drawn = labels.join(QLatin1Char('|'));
    } else {
        c.drawn = look.text;
    }
    c.background = look.fill;
    // The same offset that SG_diagDrawCell uses.
    c.textOffset = { TextInset + (col == SlotCol ? SlotTextShift : 0), TextInset };
    return c;
}

DiagCellLook DiagPage::SG_diagCellLook(int col, int row) const
{
    const QColor bg = GridColors::Editable;
    DiagCellLook l;
    l.fill = bg;
    l.font = palette().color(QPalette::Text);
    l.liveColours = liveColours();
    const LiveStatus& live = context_.live;

    // The controller's own tamper cell reads ControllerTamper rather than the masks.
    if (row == ControllerRow && col == TamperCol) {
        l.highlight = true;
        l.font = FlagFont;
        if (live.ControllerTamper == 0) {
            l.text = FlagClear;
            l.fill = FlagGreen;
        } else {
            l.text = FlagSet;
            l.fill = FlagRed;
            l.bold = true;
        }
        if (!l.liveColours) {
            l.font = OffFont;
            l.fill = OffFill;
        }
        return l;
    }

    // The device of the row; anything unreadable is no device.
    int kind = int(ParseCount(cells_[1][size_t(row)]));
    int slot = int(ParseCount(cells_[SlotCol][size_t(row)]));
    // Kinds or slots out of range fall back to no device, which keeps the mask and level indexes
    // in range.
    if (kind > KindSiren || slot > Mem::RemoteCount)
        kind = slot = 0;
    // Slot 3 gives bit 0x4; no device gives 0.
    const uint32_t bit = slot != 0 ? 1u << (slot - 1) : 0;

    if (col >= TamperCol && col <= FtrCol) {
        l.highlight = true;
        // A row without a device keeps an empty cell in the default colours.
        if (slot != 0) {
            const auto& mask = col == TamperCol ? live.TamperMask
                : col == FtbCol                 ? live.FtbMask
                                                : live.FtrMask;
            l.font = FlagFont;
            // The current flag wins: an active tamper shows "   !" even when its memory bit is
            // also set.
            if (mask[size_t(kind)] & bit) {
                l.text = FlagSet;
                l.fill = FlagRed;
                l.bold = true;
            } else {
                l.text = FlagClear;
                l.fill = FlagGreen;
                if (col == TamperCol && (live.TamperMemory[size_t(kind)] & bit)) {
                    l.text = FlagMemory;
                    l.marker = true;
                }
            }
            // Without live colours the cell turns gray and loses the marker, but the text stays.
            if (!l.liveColours) {
                l.font = OffFont;
                l.fill = OffFill;
                l.marker = false;
            }
        }
        // Remotes report only their battery.
        if (kind == KindRemote && col != FtbCol) {
            l.text.clear();
            l.fill = bg;
            l.font = palette().color(QPalette::Text);
            l.bold = false;
            l.marker = false;
        }
        return l;
    }

    if (col == LevelCol) {
        // LevelTable is indexed by kind, then by slot. A value of 0 means no bars and an empty
        // cell.
        const uint32_t value = slot != 0 ? live.LevelTable[size_t(kind)][size_t(slot - 1)] : 0;
        l.levels = value != 0;
        l.level = value;
        return l;
    }

    l.highlight = true;
    l.text = cells_[size_t(col)][size_t(row)];
    // Device rows show the kind's text instead of its stored number; the controller row keeps
    // ControllerKind.
    if (col == 1 && row >= FirstDeviceRow && !l.text.isEmpty())
        l.text = DeviceKindText(int(ParseCount(l.text)));
    return l;
}

void DiagPage::SG_diagDrawCell(QPainter& painter, const QRect& rect, int col, const DiagCellLook& look) const
{
    painter.fillRect(rect, look.fill);
    const QColor text = palette().color(QPalette::Text);
    if (look.levels) {
        // Each third gets a bar rising from the bottom; a 210-pixel cell gives parts 70 pixels
        // wide.
        const int partWidth = rect.width() / LevelParts;
        for (int i = 0; i < LevelParts; ++i) {
            const uint8_t v = LevelSample(look.level, i);
            const QRect part(rect.left() + i * partWidth, rect.top(), partWidth, rect.height());
            // Colour 0 (no live colours, or LevelColor returning 0) paints the bar in the fill
            // colour, which hides it.
            const uint32_t colour = look.liveColours ? LevelColor(v) : 0;
            const int h = LevelBarHeight(rect.height(), v);
            painter.fillRect(QRect(part.left(), part.bottom() + 1 - h, partWidth, h),
                colour != 0 ? RgbColor(colour) : look.fill);
            const QString label = LevelLabel(v, SG_diagTag == 1);
            if (label.isEmpty())
                continue;
            QFont f = painter.font();
            // Only the first sample's label is bold.
            f.setBold(i == 0);
            painter.setFont(f);
            painter.setPen(text);
            painter.drawText(part.adjusted(TextInset, TextInset, 0, 0),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
        }
        return;
    }
    QFont f = painter.font();
    f.setBold(look.bold);
    painter.setFont(f);
    painter.setPen(look.font);
    const int dx = TextInset + (col == SlotCol ? SlotTextShift : 0);
    painter.drawText(
        rect.adjusted(dx, TextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.text);
    // A red square at the right edge, with a side of the height minus both insets: a 19-pixel row
    // gives a 13-pixel square. It is not drawn on the gray fill.
    if (look.marker && look.fill != OffFill) {
        const int side = rect.height() - 2 * MarkerInset;
        painter.fillRect(
            QRect(rect.right() + 1 - MarkerInset - side, rect.top() + MarkerInset, side, side), MarkerRed);
    }
}

void DiagPage::SG_diagDblClick()
{
    // A double-click acts only on the level column.
    if (SG_diag->currentCol() == LevelCol)
        toggleUnit();
}

void DiagPage::toggleUnit()
{
    // Flips between 0 and 1, then repaints so the labels change.
    SG_diagTag = SG_diagTag == 0 ? 1 : 0;
    SG_diag->viewport()->update();
}

QString DiagPage::SG_diagHint(int col, int row) const
{
    // Only where the cell shows the tamper memory, live: not over a tamper
    // that is on now ("   !"), nor over the gray cells of a lost link.
    if (col != TamperCol || row < FirstDeviceRow || row >= RowCount)
        return QString();
    const DiagCellLook look = SG_diagCellLook(col, row);
    // Shown only for the memory text with live colours.
    return look.text == FlagMemory && look.liveColours ? TamperMemoryHint : QString();
}

void DiagPage::BB_kasRSSIClick()
{
    // Handed to the engine's queue as a one-byte command.
    context_.engine.QueueCommand(ShortBytes { Cmd::ClearLevels });
}

void DiagPage::BB_KasMTMPClick()
{
    context_.engine.QueueCommand(ShortBytes { Cmd::ClearTamperMemory });
}

void DiagPage::BB_wykrClick()
{
    // Raising and activating brings a window that is already open to the front.
    Form_RSSI->show();
    Form_RSSI->raise();
    Form_RSSI->activateWindow();
}
