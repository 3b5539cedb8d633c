#include "editors/hexpage.h"

#include "config/controllermemory.h"
#include "config/textutil.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace
{
const QString PageCaption = QStringLiteral("HEX");
const QString ByteMask = QStringLiteral(">AA;;");
const QColor MintGreen(0xC0, 0xDC, 0xC0);

constexpr int Columns = 10;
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
{
    setObjectName(QStringLiteral("TS_HEX"));
    setWindowTitle(PageCaption);
    auto* model = new GridModel(Columns, Rows, 1, 1);
    model->setGridColor(MintGreen);
    model->setFixedColor(GridColors::Silver);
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
    font.setPixelSize(std::max(FontPixels, QFontInfo(this->font()).pixelSize() + 2));
    SG_HEX->setFont(font);
    SG_HEX->setColumnWidths({ 50, 30, 30, 30, 30, 30, 30, 30, 30, 332 });
    SG_HEX->ensureColumnFits(0, { QStringLiteral("13F8") });
    for (int c = 1; c <= BytesPerRow; ++c)
        SG_HEX->ensureColumnFits(c, { QStringLiteral("FF") });
    SG_HEX->ensureColumnFits(AddressCol, { QStringLiteral(" <13FF>") });
    SG_HEX->setRowHeights(std::max(RowHeight, QFontMetrics(font).height()));

    SG_HEX->keyPress = [this](QChar& k) { SG_HEXKeyPress(k); };
    SG_HEX->keyDown = [this](QKeyEvent* e) { return SG_HEXKeyDown(e); };
    SG_HEX->dblClick = [this] { SG_HEXDblClick(); };
    connect(SG_HEX, &GridView::cellSelected, this, [this](int c, int r) { SG_HEXSelectCell(c, r); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SG_HEX);
}

int HexPage::CellAddress(int col, int row)
{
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
    if (row == 0) {
        if (col == AddressCol)
            cell.text = addressText_;
        else if (col >= 1)
            cell.text = PadLeft(HexText(uint64_t(col - 1)), 2);
        return cell;
    }
    if (col == 0) {
        cell.text = PadLeft(HexText(uint64_t(Mem::ConfigAreaStart + BytesPerRow * (row - 1))), 4);
        return cell;
    }
    const int address = CellAddress(col, row);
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
    if (address < 0)
        return;
    addressText_ = QStringLiteral(" <") + HexText(uint64_t(address)) + QStringLiteral(">");
    SG_HEX->gridModel()->refreshCell(AddressCol, 0);
}

void HexPage::SG_HEXKeyPress(QChar& key)
{
    if (SG_HEX->currentCol() >= AddressCol)
        return;
    const char16_t k = key.unicode();
    const bool passes
        = k < 58 || (k >= u'A' && k <= u'F') || (k >= u'a' && k <= u'f') || (k >= 123 && k <= 255);
    if (!passes)
        key = QChar(u' ');
    // What the cell's mask would refuse (letters and digits only) is refused
    // here already: a key refused inside the editor would still clear its
    // selected text, and with it the byte.
    if (key.unicode() >= u' ' && !(key.unicode() < 128 && key.isLetterOrNumber()))
        key = QChar();
}

bool HexPage::SG_HEXKeyDown(QKeyEvent* event)
{
    const int col = SG_HEX->currentCol();
    const int row = SG_HEX->currentRow();
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        SG_HEX->setCurrentCell(std::max(col, 1), Rows - 1);
        SG_HEX->scrollTo(SG_HEX->currentIndex());
        return true;
    }
    // Space is the accept-all gesture's keyboard path, as a double click
    // stands for Space on the other grids.
    if (event->key() == Qt::Key_Space && !SG_HEX->inplaceEditor() && event->modifiers() == Qt::NoModifier) {
        SG_HEXDblClick();
        return true;
    }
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
    memory_.cfg(address) = uint8_t(HexValue(text) & 0xFF);
}

void HexPage::SG_HEXDblClick()
{
    // The accept-all gesture: what the image holds counts as written.
    if (SG_HEX->currentRow() == AcceptAllRow)
        memory_.ModuleCopy = memory_.ConfigImage;
    SG_HEX->gridModel()->refresh();
}
