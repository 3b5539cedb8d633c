/*
 * DetectorsPage shows one grid row per detector slot beneath a header row, reading and writing
 * each cell directly in ControllerMemory's configuration image and in the names store. The grid
 * model calls back SG_CZDrawCell for display, SG_CZSelectCell for access and SG_CZSetEditText for
 * committed edits. Key and double-click hooks toggle supervision. A floating "..." button over the
 * current row's output cell, or the menu key, opens the shared AssignmentMenu with that row's
 * action address as target, and assignmentChosen writes the choice back. The delete button clears
 * only the serial.
 */
#include "editors/detectorspage.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "editors/assignmentmenu.h"
#include "protocol/enginehost.h"
#include "words/texts.h"
#include "words/texts_words.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace
{
const QString& PageCaption = Words::DetectorsTitle;
const QString DeleteText = QStringLiteral("Usuń czujkę");
const QString Headers[]
    = { QString(), Words::Name, Words::Serial, Words::DetectorType, Words::Output, Words::Supervision };

enum Column { ColNumber, ColName, ColSerial, ColType, ColOutput, ColSupervision };
constexpr int Cols = 6;
// Row 0 holds the headers, so detector d sits in row d + 1.
constexpr int Rows = Mem::DetectorCount + 1;
constexpr int RowHeight = 19;
constexpr int DotsWidth = 20;
constexpr int DeleteWidth = 150;
constexpr int DeleteHeight = 25;
constexpr int SerialDigits = 7;
constexpr int MaxModel = 7;
constexpr int PanelBorder = 5;

int serialAddress(int d)
{
    return ControllerMemory::SlotAddress(KindDetector, d);
}
bool dataRow(int row)
{
    return row >= 1 && row <= Mem::DetectorCount;
}

// "1-4" for 0x04: output number, "-", action code, as the output mask edits it.
QString OutputCellText(uint8_t a)
{
    return QString::number(AssignmentOutput(a) + 1) + u'-' + QString::number(AssignmentAction(a));
}
} // namespace

DetectorsPage::DetectorsPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("TS_czujki"));
    setWindowTitle(PageCaption);
    buildControls();
}

void DetectorsPage::buildControls()
{
    auto* model = new GridModel(Cols, Rows, 1, 1);
    model->setGridColor(GridColors::Editable);
    model->setFixedBrush(FixedGradient());
    // The handlers are given in the order draw, select, set edit text.
    model->setHandlers([this](int c, int r) { return SG_CZDrawCell(c, r); },
        [this](int c, int r) { return SG_CZSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_CZSetEditText(c, r, t); });
    auto* panel = new QWidget(this);
    SG_CZ = new GridView(model, panel);
    SG_CZ->setObjectName(QStringLiteral("SG_CZ"));
    SG_CZ->setAccessibleName(PageCaption);
    SG_CZ->setColumnWidths({ 40, 151, 99, 128, 68, 71 });
    const QFontMetrics fm(SG_CZ->font());
    // Rows keep the designed height unless the font needs more: font height plus 4.
    const int rowHeight = std::max(RowHeight, fm.height() + 4);
    SG_CZ->setRowHeights(rowHeight);
    SG_CZ->keyPress = [this](QChar& k) { SG_CZKeyPress(k); };
    SG_CZ->keyDown = [this](QKeyEvent* e) { return keyDown(e); };
    SG_CZ->dblClick = [this] { SG_CZDblClick(); };

    // Designed widths grow where this font needs more; the output column
    // keeps its text clear of the floating button.
    QStringList types;
    for (int m = 1; m <= MaxModel; ++m)
        types << DetectorTypeText(m);
    SG_CZ->ensureColumnFits(ColName, { Headers[ColName] });
    SG_CZ->ensureColumnFits(ColSerial, { Headers[ColSerial], QStringLiteral("00000000") });
    SG_CZ->ensureColumnFits(ColType, types << Headers[ColType]);
    const int dotsWidth = std::max(DotsWidth, fm.horizontalAdvance(QStringLiteral("...")) + 8);
    SG_CZ->ensureColumnFits(ColOutput,
        { AssignmentText(context_.memory, MakeAssignment(7, 7)),
            AssignmentText(context_.memory, MakeAssignment(7, 16)) },
        2 + dotsWidth);
    SG_CZ->ensureColumnFits(ColSupervision, { Headers[ColSupervision] });
    SG_CZ->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QSize natural = SG_CZ->gridSize();
    SG_CZ->setMinimumWidth(natural.width());
    // Capping the grid at its natural size keeps it from stretching past its last column.
    SG_CZ->setMaximumSize(natural);
    connect(SG_CZ, &GridView::cellSelected, this, [this](int c, int r) { cellSelected(c, r); });
    // The button follows scrolling, since the output cell moves with the grid's top-left cell.
    connect(SG_CZ, &GridView::topLeftChanged, this, [this] { placeB_1(); });

    B_1 = new QPushButton(QStringLiteral("..."), panel);
    B_1->setObjectName(QStringLiteral("B_1"));
    B_1->setAccessibleName(Headers[ColOutput]);
    B_1->setToolTip(Headers[ColOutput]);
    B_1->setFixedSize(dotsWidth, rowHeight);
    B_1->hide();
    connect(B_1, &QPushButton::clicked, this, [this] { B_1Click(); });

    BB_ucz = new QPushButton(DeleteText, panel);
    BB_ucz->setObjectName(QStringLiteral("BB_ucz"));
    BB_ucz->setAccessibleName(DeleteText);
    BB_ucz->setMinimumSize(std::max(DeleteWidth, fm.horizontalAdvance(DeleteText) + 24),
        std::max(DeleteHeight, fm.height() + 10));
    connect(BB_ucz, &QPushButton::clicked, this, [this] { BB_uczClick(); });

    PopupMenu1 = new AssignmentMenu(context_.memory, this);
    connect(PopupMenu1, &AssignmentMenu::chosen, this,
        [this](uint8_t v, int target) { assignmentChosen(v, target); });

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(PanelBorder, PanelBorder, PanelBorder, PanelBorder);
    column->addWidget(SG_CZ, 1);
    column->addWidget(BB_ucz, 0, Qt::AlignLeft);
    column->addStretch(0);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(panel);
    page->addStretch();
    setTabOrder(SG_CZ, B_1);
    setTabOrder(B_1, BB_ucz);
}

void DetectorsPage::refresh()
{
    SG_CZ->gridModel()->refresh();
    enableDelete();
    placeB_1();
}

void DetectorsPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    refresh();
}

void DetectorsPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    placeB_1();
}

// ---- SG_CZ ----

GridCell DetectorsPage::SG_CZDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        c.text = Headers[col];
        return c;
    }
    if (col == ColNumber) {
        // Right-aligned to three characters: row 7 shows "  7".
        c.text = PadLeft(QString::number(row), 3);
        return c;
    }
    const ControllerMemory& m = context_.memory;
    const int d = row - 1;
    const uint32_t serial = ReadSerial(m.ConfigImage, serialAddress(d));
    // A zero serial marks the slot as empty.
    c.empty = serial == 0;
    c.editMask = SG_CZGetEditMask(col, row);
    switch (col) {
    case ColName: c.text = context_.names.NameText(KindDetector, serial); break;
    case ColSerial:
        // Padded to seven digits: serial 4321 shows "0004321"; a longer serial shows as it is.
        c.text = serial == 0 ? QString() : ZeroPad(QString::number(serial), SerialDigits);
        // The serial spans four bytes of the image, so all four are checked for changes.
        c.changed = m.Differs(serialAddress(d), 4);
        break;
    case ColType: {
        const uint8_t model = m.cfg(Mem::DetectorModels + d);
        c.text = model == 0 ? QString() : DetectorTypeText(model);
        c.changed = m.Differs(Mem::DetectorModels + d, 1);
        break;
    }
    case ColOutput: {
        const uint8_t a = m.cfg(Mem::DetectorActions + d);
        // The cell's text is the editable output-action form, while drawn holds the readable
        // assignment text shown instead.
        c.text = OutputCellText(a);
        c.drawn = AssignmentText(m, a);
        c.changed = m.Differs(Mem::DetectorActions + d, 1);
        break;
    }
    case ColSupervision:
        c.text = m.cfg(Mem::DetectorSupervision + d) != 0 ? CheckText : QString();
        c.changed = m.Differs(Mem::DetectorSupervision + d, 1);
        break;
    }
    return c;
}

QString DetectorsPage::SG_CZGetEditMask(int col, int) const
{
    switch (col) {
    case ColSerial: return QStringLiteral("99999999;0; ");
    case ColType: return QStringLiteral("9;0; ");
    case ColOutput: return QStringLiteral("9-99;1;_");
    default: return QString();
    }
}

CellAccess DetectorsPage::SG_CZSelectCell(int col, int) const
{
    // The supervision flag changes only by toggling.
    return { true, col >= ColName && col <= ColOutput };
}

void DetectorsPage::cellSelected(int, int)
{
    placeB_1();
    enableDelete();
}

void DetectorsPage::SG_CZSetEditText(int col, int row, const QString& text)
{
    if (!dataRow(row))
        return;
    ControllerMemory& m = context_.memory;
    const int d = row - 1;
    switch (col) {
    case ColName:
        // Names are keyed by the slot's current serial, so an empty slot's name goes under serial
        // 0.
        context_.names.SetName(KindDetector, ReadSerial(m.ConfigImage, serialAddress(d)), text);
        break;
    case ColSerial:
        // The grid redraws the row, so the name of the new serial shows at once.
        WriteSerial(ParseCount(text), m.ConfigImage, serialAddress(d));
        // A serial that becomes zero or non-zero changes whether the delete button applies.
        enableDelete();
        break;
    case ColType:
        // Types above MaxModel are capped: "9" stores 7, and an empty entry stores 0, which shows
        // an empty type cell.
        m.cfg(Mem::DetectorModels + d) = uint8_t(std::min<uint32_t>(ParseCount(text), MaxModel));
        break;
    case ColOutput: {
        // The mask's "9-99" form gives four characters; shorter text leaves the byte unchanged.
        if (text.size() < 4)
            return;
        const uint32_t o = ParseCount(text.left(1));
        // "3-05" gives output index 2 and action 5; an output digit outside 1..OutputCount falls
        // back to index 0, and an action outside 1..MaxAction becomes 0.
        const int output = o >= 1 && o <= uint32_t(Mem::OutputCount) ? int(o) - 1 : 0;
        uint32_t f = ParseCount(text.mid(2, 2));
        if (f < 1 || f > uint32_t(MaxAction))
            f = 0;
        m.cfg(Mem::DetectorActions + d) = MakeAssignment(output, int(f));
        break;
    }
    default: break;
    }
}

void DetectorsPage::SG_CZKeyPress(QChar& key)
{
    const int col = SG_CZ->currentCol();
    const int row = SG_CZ->currentRow();
    if (!dataRow(row))
        return;
    if (key == u' ' && col == ColSupervision) {
        // The toggle follows what the cell shows: a check mark turns into 0, anything else into 1.
        const bool set = SG_CZDrawCell(col, row).text != CheckText;
        context_.memory.cfg(Mem::DetectorSupervision + row - 1) = set ? 1 : 0;
        SG_CZ->gridModel()->refreshCell(col, row);
        // A null key tells the grid the key was consumed.
        key = QChar();
    } else if (col == ColName && NameKeyRefused(*SG_CZ, key)) {
        key = QChar();
    }
}

void DetectorsPage::SG_CZDblClick()
{
    if (SG_CZ->dblClickIsOnCurrent({ ColSupervision })) {
        QChar k(u' ');
        SG_CZKeyPress(k);
    }
}

bool DetectorsPage::keyDown(QKeyEvent* event)
{
    // The menu key (or Shift+F10) does what "..." does, from any cell.
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey || !dataRow(SG_CZ->currentRow()))
        return false;
    B_1Click();
    return true;
}

void DetectorsPage::placeB_1()
{
    const int row = SG_CZ->currentRow();
    // Header row and rows outside the slots have no output cell, so the button hides.
    const QRect cell = dataRow(row) ? SG_CZ->cellRect(ColOutput, row) : QRect();
    const QRect shown = SG_CZ->viewport()->geometry();
    // The button hides once the cell's centre is scrolled out of the viewport.
    if (!cell.isValid() || !shown.contains(cell.center())) {
        B_1->hide();
        return;
    }
    B_1Tag = Mem::DetectorActions + row - 1;
    const QPoint grid = SG_CZ->pos();
    // Right-aligned in the output cell, offset by the grid's position in the panel, since the
    // button is the grid's sibling.
    B_1->move(grid.x() + cell.x() + cell.width() - B_1->width(), grid.y() + cell.y());
    B_1->show();
    B_1->raise();
}

bool DetectorsPage::serialCellEmpty(int row) const
{
    return !dataRow(row) || SG_CZDrawCell(ColSerial, row).text.isEmpty();
}

void DetectorsPage::enableDelete()
{
    BB_ucz->setEnabled(!serialCellEmpty(SG_CZ->currentRow()));
}

void DetectorsPage::B_1Click()
{
    const int row = SG_CZ->currentRow();
    if (!dataRow(row))
        return;
    // A detector holds a single assignment, so every output stays enabled, and BRAK is shown so
    // the byte can be set to 0.
    PopupMenu1->SetOutputItemsEnabled();
    PopupMenu1->setTarget(Mem::DetectorActions + row - 1);
    PopupMenu1->setBrakVisible(true);
    // When the button is hidden (menu key with the cell scrolled away) the menu opens at the
    // cell's centre.
    const QPoint at = B_1->isVisible() ? B_1->mapToGlobal(QPoint(10, 5))
                                       : SG_CZ->mapToGlobal(SG_CZ->cellRect(ColOutput, row).center());
    PopupMenu1->popup(at);
}

void DetectorsPage::assignmentChosen(uint8_t value, int target)
{
    // Add and edit targets, and addresses past the image, are ignored here.
    if (AssignmentMenu::ModeOf(target) != AssignmentMenu::Mode::Address || target >= Mem::ImageSize)
        return;
    context_.memory.cfg(target) = value;
    // The row follows from the address: target DetectorActions + 4 redraws row 5.
    SG_CZ->gridModel()->refreshCell(ColOutput, target - Mem::DetectorActions + 1);
}

void DetectorsPage::BB_uczClick()
{
    const int row = SG_CZ->currentRow();
    if (serialCellEmpty(row))
        return;
    const QString question = DeleteDeviceQuestion(KindDetector, row);
    if (context_.host.MessageDlg(question, MsgKind::Confirmation, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // Model, output and supervision stay; the name stays under the old serial.
    WriteSerial(0, context_.memory.ConfigImage, serialAddress(row - 1));
    // The whole grid is redrawn because the name and the empty look of the row depend on the
    // serial.
    SG_CZ->gridModel()->refresh();
    enableDelete();
}
