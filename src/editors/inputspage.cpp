/*
 * Builds the "inputs/sirens" page: two grids sized to their whole content, stacked in one column.
 * The inputs grid has one row per input: name, a contact type toggled with space, a signalling
 * code set from typed digits or from a popup menu on a floating "..." button, and a priority
 * toggle. The sirens grid has one row per siren slot: name keyed by serial, serial, IN1/IN2 bits
 * sharing one byte, time and supervision. Values live in ControllerMemory's ConfigImage, and
 * changes are marked where Differs or a bit-level comparison shows them. Names go to the names
 * store. Deleting a siren clears its serial locally and sends a DeleteSiren command through the
 * engine.
 */
#include "editors/inputspage.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "protocol/commandengine.h"
#include "words/texts.h"
#include "words/texts_times.h"
#include "words/texts_words.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace
{
const QString PageCaption = QStringLiteral("Wejścia/sygnalizatory");
const QString& InputsGroupText = Words::InputsTitle;
const QString& SirensGroupText = Words::SirensTitle;
const QString DeleteSirenText = QStringLiteral("Usuń sygnalizator");
const QString ProgressCaption = QStringLiteral("Usuwanie");
const QString MenuButtonText = QStringLiteral("...");
const QString NC = ContactTypeText(1);
const QString NO = ContactTypeText(0);
const QString InputHeaders[]
    = { QString(), Words::Name, Words::ContactType, Words::Signalling, Words::Priority };
const QString SirenHeaders[] = { QString(), Words::Name, Words::Serial, QStringLiteral(" IN1"),
    QStringLiteral(" IN2"), Words::Time, Words::Supervision };

constexpr int InputCols = 5;
constexpr int SirenCols = 7;
constexpr int RowHeight = 24;
constexpr int NameCol = 1;
constexpr int ContactCol = 2;
constexpr int SignalCol = 3;
constexpr int PriorityCol = 4;
constexpr int SerialCol = 2;
constexpr int In1Col = 3;
constexpr int In2Col = 4;
constexpr int TimeCol = 5;
constexpr int SupervisionCol = 6;

QString SignallingCellText(int position, int code)
{
    // The menu position, a colon, then the code's text, for example "2: " followed by
    // InputSignallingText(code).
    return QString::number(position) + QStringLiteral(": ") + InputSignallingText(code);
}

QString CheckCell(bool on)
{
    return on ? CheckText : QString();
}

// The seconds of a time text: from its third character, the first digits.
QString SecondsPart(const QString& t)
{
    // Drops the single minutes digit and its space, then any leading non-digits (the minutes
    // word), and trims the rest: the seconds digits followed by the seconds word.
    QString rest = t.mid(2);
    while (!rest.isEmpty() && !rest.front().isDigit())
        rest.remove(0, 1);
    return rest.trimmed();
}

// Both grids: one fixed row and column, editing colour, shaded fixed cells.
GridView* NewGrid(const char* name, const QString& title, int cols, int rows, int rowHeight, QWidget* parent,
    GridModel::DrawCell draw, GridModel::SelectCell select, GridModel::SetEditText edit)
{
    // One fixed row and one fixed column, like every grid page.
    auto* model = new GridModel(cols, rows, 1, 1);
    model->setGridColor(GridColors::Editable);
    model->setFixedBrush(FixedGradient());
    model->setHandlers(std::move(draw), std::move(select), std::move(edit));
    auto* grid = new GridView(model, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(title);
    grid->setRowHeights(rowHeight);
    return grid;
}

int InputAddress(int base, int row)
{
    // Input 1 (row 1) maps to base itself.
    return base + row - 1;
}
} // namespace

int SirenTimeStep(int seconds)
{
    // Clamps first, then rounds to a multiple of ten with ties to the even ten: 47 gives 50, 45
    // gives 40, 55 gives 60.
    const int clamped = std::clamp(seconds, int(Mem::SirenTimeMin), int(Mem::SirenTimeMax));
    int tens = clamped / 10;
    const int rest = clamped % 10;
    if (rest > 5 || (rest == 5 && tens % 2 == 1))
        ++tens;
    return tens * 10;
}

InputsPage::InputsPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , memory_(context.memory)
    , names_(context.names)
    , engine_(context.engine)
    , host_(context.host)
    , showProgress_(context.showProgress)
{
    setObjectName(QStringLiteral("TS_SYG"));
    setWindowTitle(PageCaption);
    buildSignallingMenu();
    buildControls();
}

void InputsPage::buildSignallingMenu()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // A hidden entry for code 0. It shares position 0 with the first visible entry and is never
    // shown.
    N0brak1 = PopupMenu2->addAction(SignallingCellText(0, 0));
    N0brak1->setObjectName(QStringLiteral("N0brak1"));
    N0brak1->setData(0);
    N0brak1->setVisible(false);
    // Positions past the valid signals map to code 0.
    inFn.fill(0);
    int position = 0;
    for (uint8_t code : ValidInputSignals) {
        QAction* a = PopupMenu2->addAction(SignallingCellText(position, code));
        a->setData(int(code));
        // inFn records which code sits at each menu position; typed digits are read through it.
        inFn[size_t(position)] = code;
        ++position;
    }
    // Every entry is handled by N0brak1Click, which reads the code stored in its data.
    connect(PopupMenu2, &QMenu::triggered, this, [this](QAction* a) { N0brak1Click(a); });
}

void InputsPage::buildControls()
{
    const QFontMetrics fm(font());
    // Rows are at least 24 pixels, or the font height plus 8 when that is larger.
    const int rowHeight = std::max(RowHeight, fm.height() + 8);

    GroupBox8 = new QGroupBox(InputsGroupText, this);
    GroupBox8->setObjectName(QStringLiteral("GroupBox8"));
    SG_INs = NewGrid(
        "SG_INs", InputsGroupText, InputCols, 1 + Mem::InputCount, rowHeight, GroupBox8,
        [this](int c, int r) { return SG_INsDrawCell(c, r); },
        [this](int c, int r) { return SG_INsSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_INsSetEditText(c, r, t); });
    SG_INs->setColumnWidths({ 40, 149, 39, 199, 82 });
    SG_INs->keyPress = [this](QChar& k) { SG_INsKeyPress(k); };
    SG_INs->dblClick = [this] { SG_INsDblClick(); };
    // The menu key opens the signalling menu as "..." does.
    SG_INs->keyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Menu)
            return false;
        B_2Click();
        return true;
    };
    // "..." follows the current row and every scroll.
    connect(SG_INs, &GridView::cellSelected, this, [this] { placeB_2(); });
    connect(SG_INs, &GridView::topLeftChanged, this, [this] { placeB_2(); });
    // The filter also repositions "..." when the layout moves or resizes the grid.
    SG_INs->installEventFilter(this);

    B_2 = new QPushButton(MenuButtonText, GroupBox8);
    B_2->setObjectName(QStringLiteral("B_2"));
    B_2->setAccessibleName(InputHeaders[SignalCol]);
    B_2->setToolTip(InputHeaders[SignalCol]);
    // At least 24 pixels wide, and one pixel taller than a data row.
    B_2->setFixedSize(std::max(24, fm.horizontalAdvance(MenuButtonText) + 10), SG_INs->rowHeight(1) + 1);
    connect(B_2, &QPushButton::clicked, this, [this] { B_2Click(); });

    GroupBox10 = new QGroupBox(SirensGroupText, this);
    GroupBox10->setObjectName(QStringLiteral("GroupBox10"));
    SG_syg = NewGrid(
        "SG_syg", SirensGroupText, SirenCols, 1 + Mem::SirenCount, rowHeight, GroupBox10,
        [this](int c, int r) { return SG_sygDrawCell(c, r); },
        [this](int c, int r) { return SG_sygSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_sygSetEditText(c, r, t); });
    SG_syg->setColumnWidths({ 40, 148, 77, 36, 36, 91, 80 });
    SG_syg->keyPress = [this](QChar& k) { SG_sygKeyPress(k); };
    SG_syg->dblClick = [this] { SG_sygDblClick(); };
    // The delete button is enabled only for the current siren row.
    connect(SG_syg, &GridView::cellSelected, this, [this] { updateDeleteButton(); });

    BB_usyg = new QPushButton(DeleteSirenText, GroupBox10);
    BB_usyg->setObjectName(QStringLiteral("BB_usyg"));
    BB_usyg->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    BB_usyg->setMinimumSize(
        std::max(150, fm.horizontalAdvance(DeleteSirenText) + 48), std::max(25, fm.height() + 10));
    connect(BB_usyg, &QPushButton::clicked, this, [this] { BB_usygClick(); });

    // Columns too narrow for their texts in the font in use grow.
    QStringList signalTexts { InputHeaders[SignalCol] };
    // The signalling column must fit its header and every menu text.
    for (int p = 0; p < int(ValidInputSignals.size()); ++p)
        signalTexts << SignallingCellText(p, ValidInputSignals[size_t(p)]);
    SG_INs->ensureColumnFits(SignalCol, signalTexts);
    // Offsets of 9 here match the 9-pixel text offset the draw handlers give the contact and
    // serial columns.
    SG_INs->ensureColumnFits(ContactCol, { InputHeaders[ContactCol], NC }, 9);
    SG_INs->ensureColumnFits(PriorityCol, { InputHeaders[PriorityCol] });
    SG_syg->ensureColumnFits(In1Col, { SirenHeaders[In1Col] }, 2);
    SG_syg->ensureColumnFits(In2Col, { SirenHeaders[In2Col] }, 2);
    SG_syg->ensureColumnFits(SerialCol, { SirenHeaders[SerialCol], QStringLiteral("99999999") }, 9);
    SG_syg->ensureColumnFits(TimeCol, { SirenTimeText(3, 0) });
    SG_syg->ensureColumnFits(SupervisionCol, { SirenHeaders[SupervisionCol] });
    for (GridView* g : { SG_INs, SG_syg }) {
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With scroll bars off and a fixed natural size, every row and column is shown at once.
        g->setFixedSize(g->gridSize());
    }

    auto* inputsColumn = new QVBoxLayout(GroupBox8);
    inputsColumn->addWidget(SG_INs);
    auto* sirensColumn = new QVBoxLayout(GroupBox10);
    sirensColumn->addWidget(SG_syg);
    sirensColumn->addWidget(BB_usyg, 0, Qt::AlignLeft);
    // Both groups share one column; 535 pixels unless a grid needs more.
    for (QGroupBox* g : { GroupBox8, GroupBox10 })
        g->setMinimumWidth(std::max(535, g->minimumSizeHint().width()));

    auto* groups = new QVBoxLayout;
    groups->addWidget(GroupBox8);
    groups->addWidget(GroupBox10);
    groups->addStretch();
    auto* panel = new QHBoxLayout(this);
    panel->setContentsMargins(5, 5, 5, 5);
    panel->addLayout(groups);
    panel->addStretch();

    // Places "..." and sets the delete button's state before the page is first shown.
    placeB_2();
    updateDeleteButton();
}

void InputsPage::refresh()
{
    SG_INs->gridModel()->refresh();
    SG_syg->gridModel()->refresh();
    updateDeleteButton();
}

void InputsPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Each showing redraws from the current memory.
    refresh();
}

bool InputsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The grid is placed by its group's layout: "..." follows it.
    if (watched == SG_INs && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeB_2();
    return Page::eventFilter(watched, event);
}

int InputsPage::InputMenuIndex(int code) const
{
    // The first position holding the code. An unknown code falls back to position 0.
    for (size_t p = 0; p < inFn.size(); ++p)
        if (inFn[p] == code)
            return int(p);
    return 0;
}

uint32_t InputsPage::sirenSerial(int row) const
{
    // Serials are 4 bytes each: row 3 reads from SirenSerials + 8.
    return ReadSerial(memory_.ConfigImage, Mem::SirenSerials + 4 * (row - 1));
}

// ---- SG_INs ----

GridCell InputsPage::SG_INsDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        c.text = col < InputCols ? InputHeaders[col] : QString();
        return c;
    }
    if (col == 0) {
        c.text = QStringLiteral("IN") + QString::number(row);
        return c;
    }
    // The contact column's text starts at 9 pixels in; the others at 4.
    c.textOffset = { col == ContactCol ? 9 : 4, 4 };
    switch (col) {
    case NameCol: c.text = names_.NameText(KindInput, uint32_t(row)); break;
    case ContactCol: {
        const int a = InputAddress(Mem::ContactTypes + Mem::ContactIn1, row);
        c.text = ContactTypeText(memory_.cfg(a));
        c.changed = memory_.Differs(a, 1);
        break;
    }
    case SignalCol: {
        const int a = InputAddress(Mem::InputSignals, row);
        const int code = memory_.cfg(a);
        // The text shows the menu position, so typing that number selects the same code.
        c.text = SignallingCellText(InputMenuIndex(code), code);
        c.changed = memory_.Differs(a, 1);
        c.editMask = SG_INsGetEditMask(col, row);
        break;
    }
    case PriorityCol: {
        const int a = InputAddress(Mem::InputPriorities, row);
        c.text = CheckCell(memory_.cfg(a) != 0);
        c.changed = memory_.Differs(a, 1);
        break;
    }
    }
    return c;
}

QString InputsPage::SG_INsGetEditMask(int col, int) const
{
    return col == SignalCol ? QStringLiteral("99;0;") : QString();
}

CellAccess InputsPage::SG_INsSelectCell(int col, int) const
{
    // Only the name and signalling columns take an in-place editor; contact and priority change
    // through keyPress.
    return { true, col == NameCol || col == SignalCol };
}

void InputsPage::SG_INsSetEditText(int col, int row, const QString& text)
{
    if (row < 1 || row > Mem::InputCount)
        return;
    if (col == NameCol) {
        names_.SetName(KindInput, uint32_t(row), text);
    } else if (col == SignalCol) {
        // The typed number is a menu position, not a code: "3" stores inFn[3]. A position out of
        // range, or a code that fails validation, is stored as 0.
        const uint32_t position = ParseCount(text);
        const int code = position < inFn.size() ? inFn[position] : 0;
        memory_.cfg(InputAddress(Mem::InputSignals, row)) = IsValidInputSignalling(code) ? uint8_t(code) : 0;
    }
}

void InputsPage::SG_INsKeyPress(QChar& key)
{
    const int col = SG_INs->currentCol();
    const int row = SG_INs->currentRow();
    if (row < 1 || row > Mem::InputCount)
        return;
    // Space toggles: any nonzero contact byte becomes 0, and 0 becomes 1. Other characters fall
    // through to the mask.
    if (col == ContactCol && key == u' ') {
        uint8_t& contact = memory_.cfg(InputAddress(Mem::ContactTypes + Mem::ContactIn1, row));
        contact = contact != 0 ? 0 : 1;
        SG_INs->gridModel()->refreshCell(col, row);
    } else if (col == PriorityCol && key == u' ') {
        uint8_t& priority = memory_.cfg(InputAddress(Mem::InputPriorities, row));
        priority = priority != 0 ? 0 : 1;
        SG_INs->gridModel()->refreshCell(col, row);
    } else if (col == NameCol && NameKeyRefused(*SG_INs, key)) {
        key = QChar();
    }
}

void InputsPage::SG_INsDblClick()
{
    // A double click on the current contact or priority cell acts as a space.
    if (SG_INs->dblClickIsOnCurrent({ ContactCol, PriorityCol })) {
        QChar k(u' ');
        SG_INsKeyPress(k);
    }
}

void InputsPage::placeB_2()
{
    // With no current row, the button sits on row 1.
    const int row = std::max(1, SG_INs->currentRow());
    const QRect cell = SG_INs->cellRect(SignalCol, row);
    // An invalid rectangle means the cell is scrolled away or hidden, so the button keeps its
    // place.
    if (!cell.isValid())
        return;
    const QPoint grid = SG_INs->pos();
    // The right edge is aligned 2 pixels past the cell's: a grid at x 10, a cell right at 300 and
    // a 24-pixel button give x 289.
    B_2->move(grid.x() + cell.right() + 1 - B_2->width() + 2, grid.y() + cell.top() + 2);
    B_2->raise();
    B_2->show();
}

void InputsPage::B_2Click()
{
    const int row = std::max(1, SG_INs->currentRow());
    // The address is fixed when the menu opens, so the chosen code goes to that row even if the
    // current row changes meanwhile.
    menuAddress_ = InputAddress(Mem::InputSignals, row);
    PopupMenu2->popup(B_2->mapToGlobal(QPoint(10, 5)));
}

void InputsPage::N0brak1Click(QAction* entry)
{
    // Nothing is written while menuAddress_ is 0; B_2Click sets it when the menu opens.
    if (!entry || menuAddress_ == 0)
        return;
    memory_.cfg(menuAddress_) = uint8_t(entry->data().toInt());
    SG_INs->gridModel()->refreshCell(SignalCol, std::max(1, SG_INs->currentRow()));
}

// ---- SG_syg ----

GridCell InputsPage::SG_sygDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        c.text = col < SirenCols ? SirenHeaders[col] : QString();
        return c;
    }
    if (col == 0) {
        c.text = PadLeft(QString::number(row), 3);
        return c;
    }
    const uint32_t serial = sirenSerial(row);
    // Serial 0 marks the slot as empty.
    c.empty = serial == 0;
    c.textOffset = { col == SerialCol ? 9 : 4, 4 };
    const int s = row - 1;
    switch (col) {
    case NameCol: c.text = names_.NameText(KindSiren, serial); break;
    case SerialCol: {
        const int a = Mem::SirenSerials + 4 * s;
        // A nonzero serial is zero-padded to 7 digits; serial 0 shows nothing.
        c.text = serial == 0 ? QString() : ZeroPad(QString::number(serial), 7);
        c.changed = memory_.Differs(a, 4);
        c.editMask = SG_sygGetEditMask(col, row);
        break;
    }
    case In1Col:
    case In2Col: {
        const int a = Mem::SirenInputs + s;
        const uint8_t bit = col == In1Col ? 0x01 : 0x02;
        c.text = CheckCell(memory_.cfg(a) & bit);
        // IN1 and IN2 are bits 0x01 and 0x02 of one byte, and each is marked changed only when its
        // own bit differs from the module copy.
        c.changed = ((memory_.cfg(a) ^ memory_.module(a)) & bit) != 0;
        break;
    }
    case TimeCol: {
        const int a = Mem::SirenTimes + 2 * s;
        // The minutes byte and the seconds byte reduced modulo 60.
        c.text = SirenTimeText(memory_.cfg(a), memory_.cfg(a + 1) % 60);
        c.changed = memory_.Differs(a, 2);
        c.editMask = SG_sygGetEditMask(col, row);
        break;
    }
    case SupervisionCol: {
        const int a = Mem::SirenSupervision + s;
        c.text = CheckCell(memory_.cfg(a) != 0);
        c.changed = memory_.Differs(a, 1);
        break;
    }
    }
    return c;
}

QString InputsPage::SG_sygGetEditMask(int col, int) const
{
    if (col == SerialCol)
        return QStringLiteral("99999999;0; ");
    if (col == TimeCol)
        return QStringLiteral("9 ") + EscapeMask(MinutesWord()) + QStringLiteral(" 99 ")
            + EscapeMask(SecondsWord()) + QStringLiteral(";1; ");
    return QString();
}

CellAccess InputsPage::SG_sygSelectCell(int col, int row) const
{
    // The controller holds this siren: it is deleted, not renumbered.
    if (col == SerialCol && row >= 1 && row <= Mem::SirenCount)
        return { true, ReadSerial(memory_.ModuleCopy, Mem::SirenSerials + 4 * (row - 1)) == 0 };
    return { true, col == NameCol || col == TimeCol };
}

void InputsPage::SG_sygSetEditText(int col, int row, const QString& text)
{
    if (row < 1 || row > Mem::SirenCount)
        return;
    const int s = row - 1;
    if (col == NameCol) {
        names_.SetName(KindSiren, sirenSerial(row), text);
    } else if (col == SerialCol) {
        // Names are keyed by serial, so the name cell is redrawn under the new serial.
        WriteSerial(ParseCount(text), memory_.ConfigImage, Mem::SirenSerials + 4 * s);
        SG_syg->gridModel()->refreshCell(NameCol, row);
    } else if (col == TimeCol) {
        // Minutes come from the first character alone. For example "3 … 20 …" gives 200 seconds;
        // the total is capped at SirenTimeMax, then rounded by SirenTimeStep, so "0 … 45 …" stores
        // 40.
        const qint64 minutes = ParseCount(text.left(1).trimmed());
        const qint64 seconds = ParseCount(SecondsPart(text));
        const int total = int(std::min<qint64>(minutes * 60 + seconds, Mem::SirenTimeMax));
        memory_.StoreTime(
            Mem::SirenTimes + 2 * s, SirenTimeStep(total), Mem::SirenTimeMin, Mem::SirenTimeMax);
    }
}

void InputsPage::SG_sygKeyPress(QChar& key)
{
    const int col = SG_syg->currentCol();
    const int row = SG_syg->currentRow();
    if (row < 1 || row > Mem::SirenCount)
        return;
    const int s = row - 1;
    if (col == In1Col || col == In2Col) {
        // Any printable character toggles (the grid hands no control keys
        // over); the other bits of the byte stay as they are.
        uint8_t& triggers = memory_.cfg(Mem::SirenInputs + s);
        // XOR flips only the chosen bit.
        triggers ^= col == In1Col ? 0x01 : 0x02;
        SG_syg->gridModel()->refreshCell(col, row);
    } else if (col == SupervisionCol && key == u' ') {
        uint8_t& supervision = memory_.cfg(Mem::SirenSupervision + s);
        supervision = supervision != 0 ? 0 : 1;
        SG_syg->gridModel()->refreshCell(col, row);
    } else if (col == NameCol && NameKeyRefused(*SG_syg, key)) {
        key = QChar();
    }
}

void InputsPage::SG_sygDblClick()
{
    if (SG_syg->dblClickIsOnCurrent({ In1Col, In2Col, SupervisionCol })) {
        QChar k(u' ');
        // Passes a space, so IN1/IN2 and supervision all toggle.
        SG_sygKeyPress(k);
    }
}

bool InputsPage::deleteAllowed(int row) const
{
    // Requires a live connection, loaded data, no transfer running, a siren row, and a nonzero
    // serial in ConfigImage.
    return engine_.Conn.Connected && engine_.Transfer.DataLoaded && !engine_.TransferInProgress() && row >= 1
        && row <= Mem::SirenCount && sirenSerial(row) != 0;
}

void InputsPage::updateDeleteButton()
{
    BB_usyg->setEnabled(deleteAllowed(SG_syg->currentRow()));
}

void InputsPage::BB_usygClick()
{
    const int row = SG_syg->currentRow();
    // MayStart is asked first, before the row and the question are checked.
    if (!engine_.MayStart())
        return;
    // Only a siren that is there is deleted, and only after a Yes.
    if (row < 1 || row > Mem::SirenCount || sirenSerial(row) == 0)
        return;
    if (host_.MessageDlg(DeleteDeviceQuestion(KindSiren, row), MsgKind::Confirmation, MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return;
    const int slot = row - 1;
    // The serial is cleared in ConfigImage and the grid redrawn before the command is sent.
    WriteSerial(0, memory_.ConfigImage, Mem::SirenSerials + 4 * slot);
    SG_syg->gridModel()->refresh();
    // The command carries the zero-based slot, not the row.
    engine_.ForceCommand(ShortBytes { Cmd::DeleteSiren, uint8_t(slot) });
    // Disabled while deleting; the final refresh sets it again from deleteAllowed.
    BB_usyg->setEnabled(false);
    if (showProgress_)
        showProgress_(ProgressCaption);
    // Whatever the controller answered (or not) is in ModuleCopy by now.
    refresh();
}
