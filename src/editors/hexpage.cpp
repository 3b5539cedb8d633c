/*
 * Builds the HEX page: a 10 by 129 grid over the configuration area of ControllerMemory, eight
 * bytes per row with a row-address column on the left and the current address on the right.
 * Drawing reads cfg(address) and marks bytes for which Differs reports a change. Edited text is
 * written back as the low byte of its hex value. SelectCell refreshes the address cell in row 0. A
 * double click on row 2, or the confirmed context-menu entry, copies ConfigImage into ModuleCopy,
 * and both paths refresh the whole grid. Ctrl+C puts the selected bytes in hex on the clipboard.
 */
#include "editors/hexpage.h"

#include "config/controllermemory.h"
#include "config/textutil.h"
#include "protocol/enginehost.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace
{
const QString PageCaption = QStringLiteral("HEX");
const QString ByteMask = QStringLiteral(">AA;;");
const QColor MintGreen(0xC0, 0xDC, 0xC0);
const QString AcceptAllText = QStringLiteral("Uznaj wszystkie zmiany za zapisane...");
const QString AcceptAllQuestion = QStringLiteral(
    "Wszystkie zmiany zostaną uznane za zapisane w sterowniku: ich oznaczenia znikną ze wszystkich stron, "
    "a „Zapis” ich nie wyśle.\n\nKontynuować?");

constexpr int Columns = 10;
// 128 byte rows below the fixed header row.
constexpr int Rows = 129;
constexpr int AddressCol = 9; // row 0: the current cell's address
constexpr int BytesPerRow = 8;
constexpr int AcceptAllRow = 2;
constexpr int RowHeight = 18;
constexpr int FontPixels = 15;
} // namespace

HexPage::HexPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , memory_(context.memory)
    , host_(context.host)
{
    setObjectName(QStringLiteral("TS_HEX"));
    setWindowTitle(PageCaption);
    auto* model = new GridModel(Columns, Rows, 1, 1);
    model->setGridColor(MintGreen);
    model->setFixedColor(GridColors::Silver);
    // The second field of CellAccess is true only for byte cells, where CellAddress is not -1.
    model->setHandlers([this](int c, int r) { return SG_HEXDrawCell(c, r); },
        [](int c, int r) {
            return CellAccess { true, CellAddress(c, r) >= 0 };
        },
        [this](int c, int r, const QString& t) { SG_HEXSetEditText(c, r, t); });
    SG_HEX = new GridView(model, this);
    SG_HEX->setObjectName(QStringLiteral("SG_HEX"));
    SG_HEX->setAccessibleName(PageCaption);

    // 15 pixels at the normal font; a larger user font makes it larger too.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    // The bold fixed-pitch font is at least 15 pixels, and 2 pixels above the page's own font: a
    // 13-pixel page font gives 15, a 16-pixel one gives 18.
    font.setPixelSize(std::max(FontPixels, QFontInfo(this->font()).pixelSize() + 2));
    SG_HEX->setFont(font);
    SG_HEX->setColumnWidths({ 50, 30, 30, 30, 30, 30, 30, 30, 30, 332 });
    // Sample widest texts widen the designed columns if the chosen font needs more room.
    SG_HEX->ensureColumnFits(0, { QStringLiteral("13F8") });
    for (int c = 1; c <= BytesPerRow; ++c)
        SG_HEX->ensureColumnFits(c, { QStringLiteral("FF") });
    SG_HEX->ensureColumnFits(AddressCol, { QStringLiteral(" <13FF>") });
    SG_HEX->setRowHeights(std::max(RowHeight, QFontMetrics(font).height()));

    SG_HEX->keyPress = [this](QChar& k) { SG_HEXKeyPress(k); };
    SG_HEX->keyDown = [this](QKeyEvent* e) { return SG_HEXKeyDown(e); };
    SG_HEX->dblClick = [this] { SG_HEXDblClick(); };
    SG_HEX->copyText = [this] { return selectedBytesText(); };
    // Contiguous selection lets Ctrl+C copy a block of bytes.
    SG_HEX->setSelectionMode(QAbstractItemView::ContiguousSelection);

    PopupMenuHex = new QMenu(this);
    PopupMenuHex->setObjectName(QStringLiteral("PopupMenuHex"));
    AcceptAllAction = PopupMenuHex->addAction(AcceptAllText);
    AcceptAllAction->setObjectName(QStringLiteral("AcceptAllAction"));
    connect(AcceptAllAction, &QAction::triggered, this, [this] { AcceptAllClick(); });
    // The custom policy routes the right button to openMenu, which enables the entry only when
    // there are changes.
    SG_HEX->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the point in its viewport.
    connect(SG_HEX, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { openMenu(at); });
    connect(SG_HEX, &GridView::cellSelected, this, [this](int c, int r) { SG_HEXSelectCell(c, r); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SG_HEX);
}

int HexPage::CellAddress(int col, int row)
{
    // Valid only for columns 1..8 and rows 1..128. For example, column 3, row 2 gives
    // ConfigAreaStart + 8 + 2.
    if (col < 1 || col > BytesPerRow || row < 1 || row >= Rows)
        return -1;
    return Mem::ConfigAreaStart + BytesPerRow * (row - 1) + (col - 1);
}

void HexPage::refresh()
{
    SG_HEX->gridModel()->refresh();
}

GridCell HexPage::SG_HEXDrawCell(int col, int row) const
{
    GridCell cell;
    cell.editMask = SG_HEXGetEditMask(col, row);
    // Header row: columns 1..8 show 00..07, column 9 shows the address text, and column 0 stays
    // empty.
    if (row == 0) {
        if (col == AddressCol)
            cell.text = addressText_;
        else if (col >= 1)
            cell.text = PadLeft(HexText(uint64_t(col - 1)), 2);
        return cell;
    }
    if (col == 0) {
        // Column 0 shows the address of the row's first byte, padded to four characters.
        cell.text = PadLeft(HexText(uint64_t(Mem::ConfigAreaStart + BytesPerRow * (row - 1))), 4);
        return cell;
    }
    const int address = CellAddress(col, row);
    // Column 9 below the header is left empty.
    if (address < 0)
        return cell;
    cell.text = HexText(memory_.cfg(address));
    cell.changed = memory_.Differs(address, 1);
    return cell;
}

QString HexPage::SG_HEXGetEditMask(int col, int) const
{
    return col < AddressCol ? ByteMask : QString();
}

void HexPage::SG_HEXSelectCell(int col, int row)
{
    const int address = CellAddress(col, row);
    // Selecting a non-byte cell leaves the last address shown.
    if (address < 0)
        return;
    addressText_ = QStringLiteral(" <") + HexText(uint64_t(address)) + QStringLiteral(">");
    SG_HEX->gridModel()->refreshCell(AddressCol, 0);
}

void HexPage::SG_HEXKeyPress(QChar& key)
{
    // Only the byte columns filter keys.
    if (SG_HEX->currentCol() >= AddressCol)
        return;
    const char16_t k = key.unicode();
    // Codes below 58, hex letters in either case, and codes 123..255 pass unchanged. Anything else
    // becomes a space before the mask check: 'G' becomes ' ', and 'b' passes.
    const bool passes
        = k < 58 || (k >= u'A' && k <= u'F') || (k >= u'a' && k <= u'f') || (k >= 123 && k <= 255);
    if (!passes)
        key = QChar(u' ');
}

bool HexPage::SG_HEXKeyDown(QKeyEvent* event)
{
    const int col = SG_HEX->currentCol();
    const int row = SG_HEX->currentRow();
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        // Jumps to the last row; the column is at least 1, so the fixed column never becomes
        // current.
        SG_HEX->setCurrentCell(std::max(col, 1), Rows - 1);
        SG_HEX->scrollTo(SG_HEX->currentIndex());
        return true;
    }
    // The keyboard's way to accepting all changes is the menu, which asks first.
    if (event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        openMenu(SG_HEX->visualRect(SG_HEX->currentIndex()).center());
        return true;
    }
    // While editing a byte column, Right moves on to the next cell instead of moving the caret.
    if (event->key() == Qt::Key_Right && SG_HEX->inplaceEditor() && col < AddressCol) {
        SG_HEX->setCurrentCell(col + 1, row);
        return true;
    }
    return false;
}

void HexPage::SG_HEXSetEditText(int col, int row, const QString& text)
{
    const int address = CellAddress(col, row);
    if (address < 0)
        return;
    // Only the low 8 bits of the parsed value are stored.
    memory_.cfg(address) = uint8_t(HexValue(text) & 0xFF);
}

void HexPage::SG_HEXDblClick()
{
    // The accept-all gesture: what the image holds counts as written.
    if (SG_HEX->currentRow() == AcceptAllRow)
        memory_.ModuleCopy = memory_.ConfigImage;
    SG_HEX->gridModel()->refresh();
}

void HexPage::openMenu(const QPoint& at)
{
    // Enabled only while the two images differ.
    AcceptAllAction->setEnabled(memory_.ModuleCopy != memory_.ConfigImage);
    // The point is in viewport coordinates, as both callers pass it.
    PopupMenuHex->popup(SG_HEX->viewport()->mapToGlobal(at));
}

void HexPage::AcceptAllClick()
{
    // Unlike the double click, a menu entry is easily reached by mistake: ask.
    if (host_.MessageDlg(AcceptAllQuestion, MsgKind::Confirmation, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // The same copy as the double click on row 2, done only after a Yes.
    memory_.ModuleCopy = memory_.ConfigImage;
    SG_HEX->gridModel()->refresh();
}

QString HexPage::selectedBytesText() const
{
    // The byte cells of the selected range, in address order: one line a row.
    const QItemSelectionModel* selection = SG_HEX->selectionModel();
    QStringList lines;
    // Scans every byte cell in address order. The current cell counts even if it is unselected,
    // and rows with no chosen bytes are skipped.
    for (int row = 1; row < Rows; ++row) {
        QStringList bytes;
        for (int col = 1; col <= BytesPerRow; ++col) {
            const QModelIndex i = SG_HEX->model()->index(row, col);
            if (selection->isSelected(i) || i == SG_HEX->currentIndex())
                bytes << HexText(memory_.cfg(CellAddress(col, row)));
        }
        if (!bytes.isEmpty())
            lines << bytes.join(u' ');
    }
    return lines.join(u'\n');
}
