/*
 * Edits the remotes table in the configuration image: each row's name, serial, link to another
 * remote's configuration, and the output assignments of every key. The grid stores no text of its
 * own. SG_pltDrawCell reads each cell from ControllerMemory, and SG_pltSetEditText writes typed
 * text back. selectCell then rebuilds the side panel (caption, the current key's list and its
 * buttons) and moves the floating "..." link button. Assignment changes go through PopupMenu1,
 * whose chosen signal reaches PopupMenu1Choice, and every list change passes through storeList,
 * which rereads the list from the image. A link may be typed or picked from PopupMenu4; both are
 * checked with CheckRemoteLink first, but only a typed link purges the remote's own pool.
 */
#include "editors/remotespage.h"

#include "config/controllermemory.h"
#include "config/keyassignments.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "editors/assignmentmenu.h"
#include "editors/controlstate.h"
#include "editors/keypictures.h"
#include "protocol/enginehost.h"
#include "words/texts_words.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace
{
// These are references to the shared words; the QStringLiteral constants below are local to this
// page.
const QString& PageCaption = Words::RemotesTitle;
const QString& NameHeader = Words::Name;
const QString& SerialHeader = Words::Serial;
const QString& LinkHeader = Words::Link;
const QString& OwnConfigText = Words::OwnConfiguration;
const QString PilotWord = QStringLiteral("pilot");
const QString NumberWord = QStringLiteral("nr");
const QString& KeyWord = Words::Key;
const QString AddText = QStringLiteral("Dodaj");
const QString EditText = QStringLiteral("Edytuj");
const QString DeleteText = QStringLiteral("Usuń");
const QString DeleteRemoteText = QStringLiteral("Usuń pilota");
const QString DotsText = QStringLiteral("...");
// The serial editor has eight digit places, while drawn serials are zero-padded to SerialDigits,
// so a serial of 42 shows as 0000042.
const QString SerialMask = QStringLiteral("99999999;0; ");
const QString LinkMask = QStringLiteral("9;0; ");

constexpr int NameCol = 1;
constexpr int SerialCol = 2;
constexpr int LinkCol = 3;
constexpr int FirstKeyCol = 4;
// Key columns follow the link column, one per key of a remote, so key k sits in column FirstKeyCol
// + k.
constexpr int ColCount = FirstKeyCol + Mem::KeysPerRemote;
// Row 0 is the header, so remote index r (0-based) is drawn in grid row r + 1.
constexpr int RowCount = Mem::RemoteCount + 1;
// A link byte of 0 means own configuration, and 1..MaxLink names remote value - 1. A larger stored
// value draws no link text, and a larger typed value becomes 0.
constexpr int MaxLink = Mem::RemoteCount;
constexpr int SerialDigits = 7;
// Row numbers are left-padded to this width, so row 5 shows as "  5".
constexpr int RowNumberWidth = 3;
constexpr int NameLimit = 32;
constexpr int HeaderTextTop = 14;
constexpr int PictureTop = 2;
// The 1+2 picture is wider: it starts at a fixed place instead of the middle.
constexpr int WidePictureLeft = 16;
const QColor CaptionColor { 0x00, 0x00, 0xFF };

// "5: pilot nr 5"
QString LinkEntryText(int number)
{
    // The number appears twice, once as the menu's prefix and once in the remote's label; the
    // stored value is kept in the action's data, not parsed from this text.
    return QStringLiteral("%1: ").arg(number) + PilotWord + u' ' + NumberWord
        + QStringLiteral(" %1").arg(number);
}

int HeaderTextLeft(int col)
{
    // Header text starts 3 px in for non-key columns, 30 px for the first four key columns and 20
    // px for the rest: columns 4..7 get 30, column 8 gets 20.
    if (col < FirstKeyCol)
        return 3;
    return col < FirstKeyCol + 4 ? 30 : 20;
}

bool IsKeyCol(int col)
{
    return col >= FirstKeyCol && col < ColCount;
}

// Remote rows run from 1; anything else is no remote.
bool IsRemoteRow(int row)
{
    return row >= 1 && row <= Mem::RemoteCount;
}

uint32_t Serial(const ControllerMemory& m, int remote)
{
    // Each serial takes four bytes, so remote index 2 reads from RemoteSerials + 8. A serial of 0
    // marks the row as holding no remote.
    return ReadSerial(m.ConfigImage, Mem::RemoteSerials + 4 * remote);
}

uint8_t Link(const ControllerMemory& m, int remote)
{
    // Returns the raw link byte: 0 for own configuration, otherwise the 1-based number of the
    // remote lent from.
    return m.cfg(Mem::RemoteLinkTable + remote);
}

// "pilot nr 2, pilot nr 5"
QString RemoteListText(const std::vector<int>& remotes)
{
    QStringList parts;
    // Indexes are 0-based and shown 1-based: {1, 4} becomes "pilot nr 2, pilot nr 5".
    for (int r : remotes)
        parts << PilotWord + u' ' + NumberWord + QStringLiteral(" %1").arg(r + 1);
    return parts.join(QStringLiteral(", "));
}

// The link menu's line and the first line of a refusal.
QString LendsText(const ControllerMemory& m, int remote)
{
    // Lists whatever RemoteBorrowers reports for this remote; an empty result gives the bare
    // prefix.
    return QStringLiteral("Konfiguracji tego pilota używa: ") + RemoteListText(RemoteBorrowers(m, remote));
}

// Why a typed link is not taken.
QString LinkRefusalText(const ControllerMemory& m, int remote, int link, LinkRefusal why)
{
    // link is the number as typed (1-based), so it is printed unchanged. LinkRefusal::None and any
    // other value give an empty text.
    switch (why) {
    case LinkRefusal::Lends:
        return LendsText(m, remote)
            + QStringLiteral(".\nDopóki tak jest, nie może on używać konfiguracji innego pilota.");
    case LinkRefusal::Itself: return QStringLiteral("Pilot nie może używać konfiguracji samego siebie.");
    case LinkRefusal::EmptySource:
        return QStringLiteral("Pilot nr %1 nie jest wpisany: nie ma konfiguracji do użycia.").arg(link);
    case LinkRefusal::SourceBorrows:
        return QStringLiteral("Pilot nr %1 sam używa konfiguracji innego pilota.").arg(link);
    default: return QString();
    }
}

void FixSize(QWidget* w, int width, int height)
{
    // The widget is widened to its text plus 12 px and heightened to the font height plus 8 px,
    // but never below the given size. A 54 px button with 60 px of text becomes 72 px wide.
    const QFontMetrics fm(w->font());
    const int textWidth = fm.horizontalAdvance(w->property("text").toString()) + 12;
    w->setFixedSize(std::max(width, textWidth), std::max(height, fm.height() + 8));
}
} // namespace

RemotesPage::RemotesPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , context_(context)
{
    // buildControls runs after context_ is set, because its lambdas and the AssignmentMenu read
    // the memory through it.
    setObjectName(QStringLiteral("TS_PLT"));
    setWindowTitle(PageCaption);
    buildControls();
}

void RemotesPage::buildControls()
{
    // The model asks this page for every cell through the three handlers below: drawing,
    // selectability and committed edits.
    auto* model = new GridModel(ColCount, RowCount, 1, 1);
    model->setGridColor(GridColors::Editable);
    model->setFixedBrush(FixedGradient());
    model->setHandlers([this](int c, int r) { return SG_pltDrawCell(c, r); },
        [this](int c, int r) { return SG_pltSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_pltSetEditText(c, r, t); });
    SG_plt = new GridView(model, this);
    SG_plt->setObjectName(QStringLiteral("SG_plt"));
    SG_plt->setAccessibleName(PageCaption);
    // These are starting widths only; the ensureColumnFits calls below widen the serial, link and
    // key columns for the current font.
    SG_plt->setColumnWidths({ 40, 147, 59, 41, 64, 64, 64, 64, 64, 64 });
    const QFontMetrics fm(SG_plt->font());
    SG_plt->setRowHeights(std::max(19, fm.height() + 4));
    // The header row is taller so the key picture at PictureTop can sit above header text starting
    // at HeaderTextTop.
    SG_plt->setRowHeight(0, std::max(30, HeaderTextTop + fm.height() + 2));
    SG_plt->ensureColumnFits(SerialCol, { SerialHeader, QStringLiteral("99999999") });
    // The "..." button covers the right end of the current row's link cell.
    const int dotsWidth = std::max(17, fm.horizontalAdvance(DotsText) + 6);
    // The link column reserves 2 + dotsWidth beside its text so the button never hides "own
    // configuration".
    SG_plt->ensureColumnFits(LinkCol, { LinkHeader, OwnConfigText }, 2 + dotsWidth);
    // A key with three outputs reads whole in a larger font too.
    for (int col = FirstKeyCol; col < ColCount; ++col)
        SG_plt->ensureColumnFits(col, { QStringLiteral("OUT1,3,5 ") });
    SG_plt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG_plt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With horizontal scrolling off, the grid's width is fixed to all its columns plus the
    // vertical scroll bar, and the side panel follows directly to its right.
    SG_plt->setFixedWidth(SG_plt->gridSize().width() + SG_plt->verticalScrollBar()->sizeHint().width());
    SG_plt->keyPress = [this](QChar& k) { SG_pltKeyPress(k); };
    SG_plt->keyDown = [this](QKeyEvent* e) { return SG_pltKeyDown(e); };
    // Every move of the current cell rebuilds the side panel and repositions B_p.
    connect(SG_plt, &GridView::cellSelected, this, [this](int c, int r) { selectCell(c, r); });
    // Scrolling changes where the current link cell is drawn, so the button has to follow it.
    connect(SG_plt, &GridView::topLeftChanged, this, [this] { SG_pltTopLeftChanged(); });

    // The "..." of the link column floats over the grid.
    B_p = new QPushButton(DotsText, SG_plt);
    B_p->setObjectName(QStringLiteral("B_p"));
    B_p->setAccessibleName(LinkHeader);
    B_p->setToolTip(LinkHeader);
    // One pixel shorter than a row, so it stays inside the cell's grid lines.
    B_p->setFixedSize(dotsWidth, SG_plt->rowHeight(1) - 1);
    // It stays hidden until placeB_p finds a current remote row whose link cell is in view.
    B_p->hide();
    connect(B_p, &QPushButton::clicked, this, [this] { B_pClick(); });

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    // N0ORG1 is the one permanent entry, with data 0 meaning own configuration. B_pClick rebuilds
    // every other entry each time the menu opens.
    N0ORG1 = PopupMenu4->addAction(OwnConfigText);
    N0ORG1->setObjectName(QStringLiteral("N0ORG1"));
    N0ORG1->setCheckable(true);
    N0ORG1->setData(0);
    // Every entry, N0ORG1 and the generated links alike, reaches N0ORG1Click, which reads the
    // chosen link from the action's data.
    connect(PopupMenu4, &QMenu::triggered, this, [this](QAction* a) { N0ORG1Click(a); });

    PopupMenu1 = new AssignmentMenu(context_.memory, this);
    // target is AssignmentMenu::AddTarget or an EditTarget set just before the menu opens;
    // PopupMenu1Choice decides what to do from it.
    connect(PopupMenu1, &AssignmentMenu::chosen, this,
        [this](uint8_t value, int target) { PopupMenu1Choice(value, target); });

    // Side panel: caption, the key's list, its buttons.
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("PanelSide"));
    auto* caption = new QFrame(side);
    caption->setFrameShape(QFrame::StyledPanel);
    caption->setFixedHeight(std::max(64, 4 * fm.height() + 8));
    Label_btn = new QLabel(caption);
    Label_btn->setObjectName(QStringLiteral("Label_btn"));
    Label_btn->setAlignment(Qt::AlignCenter);
    Label_btn->setWordWrap(true);
    // Plain text, so a remote name shown in the caption is never read as markup.
    Label_btn->setTextFormat(Qt::PlainText);
    QFont bold = Label_btn->font();
    bold.setBold(true);
    Label_btn->setFont(bold);
    QPalette blue = Label_btn->palette();
    blue.setColor(QPalette::WindowText, CaptionColor);
    Label_btn->setPalette(blue);
    auto* captionLayout = new QVBoxLayout(caption);
    captionLayout->setContentsMargins(2, 2, 2, 2);
    captionLayout->addWidget(Label_btn);

    LB_outs = new QListWidget(side);
    LB_outs->setObjectName(QStringLiteral("LB_outs"));
    LB_outs->setAccessibleName(PageCaption);
    QFont listFont = LB_outs->font();
    listFont.setBold(true);
    listFont.setPointSize(13);
    LB_outs->setFont(listFont);
    // The filter gives the list its Insert, Enter and Delete keys; see eventFilter.
    LB_outs->installEventFilter(this);
    const QFontMetrics lfm(listFont);
    // The minimum width fits a long sample entry in the list's larger bold font.
    LB_outs->setMinimumSize(std::max(160, lfm.horizontalAdvance(QStringLiteral("OUT8, 10 sek. (07-06)")) + 8),
        std::max(138, 5 * lfm.height()));

    Button_dodaj = new QPushButton(AddText, side);
    Button_dodaj->setObjectName(QStringLiteral("Button_dodaj"));
    Button_edit = new QPushButton(EditText, side);
    Button_edit->setObjectName(QStringLiteral("Button_edit"));
    Button_usun = new QPushButton(DeleteText, side);
    Button_usun->setObjectName(QStringLiteral("Button_usun"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { Button_dodaj, Button_edit, Button_usun }) {
        b->setAccessibleName(b->text());
        FixSize(b, 54, 25);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    connect(Button_dodaj, &QPushButton::clicked, this, [this] { Button_dodajClick(); });
    connect(Button_edit, &QPushButton::clicked, this, [this] { Button_editClick(); });
    connect(Button_usun, &QPushButton::clicked, this, [this] { Button_usunClick(); });
    // Both open the assignment menu as their context menu, as it was last set.
    for (QPushButton* b : { Button_dodaj, Button_edit }) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
            [this, b](const QPoint& at) { PopupMenu1->popup(b->mapToGlobal(at)); });
    }
    // Edit starts disabled; enableListButtons enables it once an own key's list has an item.
    Button_edit->setEnabled(false);

    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(caption);
    sideLayout->addWidget(LB_outs);
    sideLayout->addLayout(buttons);
    sideLayout->addStretch();
    side->setFixedWidth(std::max(169, LB_outs->minimumWidth() + 9));

    BB_uplt = new QPushButton(DeleteRemoteText, this);
    BB_uplt->setObjectName(QStringLiteral("BB_uplt"));
    BB_uplt->setAccessibleName(DeleteRemoteText);
    FixSize(BB_uplt, 150, 26);
    connect(BB_uplt, &QPushButton::clicked, this, [this] { BB_upltClick(); });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(SG_plt);
    top->addWidget(side);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BB_uplt);
    bottom->addStretch();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addLayout(top, 1);
    page->addLayout(bottom);

    // The link button sits on the grid's selected cell: it comes with the grid.
    setTabOrder(SG_plt, B_p);
    setTabOrder(B_p, LB_outs);
    setTabOrder(LB_outs, Button_dodaj);
    setTabOrder(Button_dodaj, Button_edit);
    setTabOrder(Button_edit, Button_usun);
    setTabOrder(Button_usun, BB_uplt);
    // Sets the side panel and B_p for whatever cell the grid starts on, before any cellSelected
    // signal.
    selectCell(SG_plt->currentCol(), SG_plt->currentRow());
}

void RemotesPage::refresh()
{
    // Every cell is redrawn from the image, and then the side panel is rebuilt, because the image
    // may have changed under the page.
    SG_plt->gridModel()->refresh();
    selectCell(SG_plt->currentCol(), SG_plt->currentRow());
}

void RemotesPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // The page is refreshed on every show, so the grid and panel match the image whenever it
    // becomes visible.
    refresh();
}

bool RemotesPage::eventFilter(QObject* watched, QEvent* event)
{
    // The list's own keys: Insert adds, Enter edits, Delete removes.
    if (watched == LB_outs && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        QPushButton* button = nullptr;
        if (ke->key() == Qt::Key_Insert)
            button = Button_dodaj;
        else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            button = Button_edit;
        else if (ke->key() == Qt::Key_Delete)
            button = Button_usun;
        if (button) {
            if (button->isEnabled())
                button->click();
            // The key is consumed even when its button is disabled, so the list never handles
            // Insert, Enter or Delete itself.
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// ---- SG_plt ----

QPixmap RemotesPage::keyPicture(int key) const
{
    // Pictures are cached per key for one device pixel ratio. When the ratio changes, the whole
    // cache is dropped and rebuilt lazily at the new ratio.
    const qreal ratio = SG_plt->devicePixelRatioF();
    if (ratio != picturesRatio_) {
        pictures_.clear();
        picturesRatio_ = ratio;
    }
    auto it = pictures_.find(key);
    if (it == pictures_.end())
        it = pictures_.insert(key, KeyPicture(key, ratio));
    return *it;
}

GridCell RemotesPage::SG_pltDrawCell(int col, int row) const
{
    // Indexed by column for columns 1..3; key columns take their header from KeyNameText instead.
    static const QString headers[] = { QString(), NameHeader, SerialHeader, LinkHeader };
    const ControllerMemory& m = context_.memory;
    GridCell c;
    if (row == 0) {
        if (col == 0)
            return c;
        c.text = col < FirstKeyCol ? headers[col] : KeyNameText(col - FirstKeyCol);
        c.textOffset = { HeaderTextLeft(col), HeaderTextTop };
        if (IsKeyCol(col)) {
            const int key = col - FirstKeyCol;
            c.picture = keyPicture(key);
            // Pictures up to 16 px wide are placed near the column's middle (half the width minus
            // 6). Wider ones start at WidePictureLeft.
            const int left
                = KeyPictureSize(key).width() > 16 ? WidePictureLeft : SG_plt->columnWidth(col) / 2 - 6;
            c.pictureOffset = { left, PictureTop };
        }
        return c;
    }
    if (col == 0) {
        c.text = PadLeft(QString::number(row), RowNumberWidth);
        return c;
    }
    const int r = row - 1;
    const uint32_t serial = Serial(m, r);
    const int k = Link(m, r);
    // A row without a serial still gets its edit mask, so a serial can be typed into an empty row.
    c.empty = serial == 0;
    c.editMask = SG_pltGetEditMask(col, row);
    switch (col) {
    case NameCol: c.text = context_.names.NameText(KindRemote, serial); break;
    case SerialCol:
        c.text = serial != 0 ? ZeroPad(QString::number(serial), SerialDigits) : QString();
        c.changed = m.Differs(Mem::RemoteSerials + 4 * r, 4);
        break;
    case LinkCol:
        // A stored link above MaxLink leaves the text empty. A link to a remote that is not a
        // valid source draws its number but marks the cell empty.
        if (k == 0) {
            c.text = OwnConfigText;
        } else if (k <= MaxLink) {
            c.text = QString::number(k);
            if (!IsLinkSource(m, k - 1))
                c.empty = true;
        }
        c.changed = m.Differs(Mem::RemoteLinkTable + r, 1);
        break;
    default: {
        const int key = col - FirstKeyCol;
        // A linked remote's key cells show the source's lists, dimmed and never marked changed. If
        // the source is not valid they stay blank.
        if (k == 0) {
            c.text = KeyAssignmentsText(m, r, key);
            c.changed = KeyAssignmentsChanged(m, r, key);
        } else {
            if (k <= MaxLink && IsLinkSource(m, k - 1))
                c.text = KeyAssignmentsText(m, k - 1, key);
            c.dimmed = true;
        }
        break;
    }
    }
    return c;
}

CellAccess RemotesPage::SG_pltSelectCell(int col, int) const
{
    // Every cell is selectable, so key cells can open the side panel, but only name, serial and
    // link can be edited in place.
    return { true, col >= NameCol && col <= LinkCol };
}

QString RemotesPage::SG_pltGetEditMask(int col, int) const
{
    if (col == SerialCol)
        return SerialMask;
    if (col == LinkCol)
        return LinkMask;
    return {};
}

void RemotesPage::SG_pltSetEditText(int col, int row, const QString& text)
{
    // Edits to the header row, or to anything outside the remote rows, are dropped.
    if (!IsRemoteRow(row))
        return;
    ControllerMemory& m = context_.memory;
    const int r = row - 1;
    switch (col) {
    // Names are stored under the row's current serial, not under the row.
    case NameCol: context_.names.SetName(KindRemote, Serial(m, r), text); break;
    case SerialCol:
        // Changing the serial changes which name the row shows, so the name cell is redrawn too. A
        // value that parses to 0 leaves the row empty, the same state BB_upltClick produces.
        WriteSerial(ParseCount(text), m.ConfigImage, Mem::RemoteSerials + 4 * r);
        SG_plt->gridModel()->refreshCell(NameCol, row);
        break;
    case LinkCol: {
        uint32_t v = ParseCount(text);
        if (v > uint32_t(MaxLink))
            v = 0;
        // A refused link leaves the image untouched, and the early return also skips the
        // selectCell below.
        const LinkRefusal why = CheckRemoteLink(m, r, int(v));
        if (why != LinkRefusal::None) {
            refuseTypedLink(row, LinkRefusalText(m, r, int(v), why));
            return;
        }
        m.cfg(Mem::RemoteLinkTable + r) = uint8_t(v);
        // Only this remote's own lists go: the others keep theirs.
        PurgeLinkedRemotePool(m, r);
        // The whole grid is redrawn because this row's key columns now show another remote's
        // lists, and other rows' link cells may change their empty marks.
        SG_plt->gridModel()->refresh();
        break;
    }
    default: break;
    }
    // Delete and the side panel follow the serial and the link at once.
    selectCell(SG_plt->currentCol(), SG_plt->currentRow());
}

void RemotesPage::refuseTypedLink(int row, const QString& why)
{
    // The editor shows the link that stays, ready to be typed over.
    if (QLineEdit* e = SG_plt->inplaceEditor()) {
        // The editor text is reset to what the cell now draws, which is the link still stored in
        // the image.
        e->setText(SG_pltDrawCell(LinkCol, row).text);
        e->selectAll();
    }
    // Not from inside the editor's own signal: the box takes the focus from it.
    QTimer::singleShot(
        0, this, [this, why] { context_.host.MessageDlg(why, MsgKind::Warning, MsgButtons::Ok); });
}

void RemotesPage::SG_pltKeyPress(QChar& key)
{
    // A refused character is replaced by a null QChar, which the grid takes as swallowed.
    if (SG_plt->currentCol() == NameCol && NameKeyRefused(*SG_plt, key))
        key = QChar();
}

bool RemotesPage::SG_pltKeyDown(QKeyEvent* event)
{
    // The keyboard's way to the link menu and to adding an assignment.
    const int col = SG_plt->currentCol();
    // F4 or Alt+Down counts as "open". On the link column it opens the link menu only while B_p is
    // visible. On a key column it, or Insert, opens the add menu only while Add is enabled.
    // Returning true consumes the key.
    const bool open = event->key() == Qt::Key_F4
        || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (col == LinkCol && open && B_p->isVisible()) {
        B_pClick();
        return true;
    }
    if (IsKeyCol(col) && (open || event->key() == Qt::Key_Insert) && Button_dodaj->isEnabled()) {
        Button_dodajClick();
        return true;
    }
    return false;
}

void RemotesPage::SG_pltTopLeftChanged()
{
    placeB_p();
}

void RemotesPage::placeB_p()
{
    const int row = SG_plt->currentRow();
    if (!IsRemoteRow(row)) {
        B_p->hide();
        return;
    }
    // The button remembers the address of its row's link byte; B_pClick turns it back into a
    // remote index.
    B_p->setProperty("tag", Mem::RemoteLinkTable + row - 1);
    const QRect cell = SG_plt->cellRect(LinkCol, row);
    const QRect view = SG_plt->viewport()->geometry();
    const int left = cell.x() + cell.width() - B_p->width();
    // The button is right-aligned in the link cell: for a cell spanning x 300..360 and a 20 px
    // button, left is 340.
    B_p->move(left, cell.y());
    // A row scrolled out of sight takes its button along.
    B_p->setVisible(
        left > 0 && cell.isValid() && cell.top() >= view.top() && cell.bottom() <= view.bottom() + 1);
}

// ---- Side panel ----

int RemotesPage::SourceRemote(int remote) const
{
    // Decides whose lists a row's key cells show: its own index for link 0, k - 1 for a valid
    // source k, and -1 otherwise, which leaves fillList with an empty list.
    const int k = Link(context_.memory, remote);
    if (k == 0)
        return remote;
    if (k <= MaxLink && IsLinkSource(context_.memory, k - 1))
        return k - 1;
    return -1;
}

void RemotesPage::fillList(int source, int key)
{
    LB_outs->clear();
    if (source < 0)
        return;
    AssignmentList items;
    KeyAssignmentsText(context_.memory, source, key, &items);
    for (const AssignmentItem& item : items) {
        auto* i = new QListWidgetItem(item.text, LB_outs);
        // Each item keeps its assignment byte in Qt::UserRole; listValues and Button_dodajClick
        // read the bytes back from there.
        i->setData(Qt::UserRole, item.assignment);
    }
}

QList<uint8_t> RemotesPage::listValues() const
{
    QList<uint8_t> values;
    for (int i = 0; i < LB_outs->count(); ++i)
        values << uint8_t(LB_outs->item(i)->data(Qt::UserRole).toUInt());
    return values;
}

void RemotesPage::setListLook(bool enabled)
{
    if (enabled) {
        EnableControl(LB_outs);
        QPalette p = LB_outs->palette();
        // The editable colour is set for every colour group, so the list keeps it while out of
        // focus too.
        for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            p.setColor(g, QPalette::Base, GridColors::Editable);
        LB_outs->setPalette(p);
    } else {
        DisableControl(LB_outs);
    }
}

void RemotesPage::enableListButtons(int remote, int key)
{
    const int n = LB_outs->count();
    // Add needs fewer than MaxKeyAssignments items and room in the image per CanAddKeyAssignment.
    // Edit needs at least one item. Delete is set by its callers.
    Button_dodaj->setEnabled(n < MaxKeyAssignments && CanAddKeyAssignment(context_.memory, remote, key, n));
    Button_edit->setEnabled(n > 0);
}

void RemotesPage::selectCell(int col, int row)
{
    const ControllerMemory& m = context_.memory;
    // Outside the remote rows the whole panel, the delete-remote button and B_p are switched off.
    if (!IsRemoteRow(row)) {
        Label_btn->clear();
        LB_outs->clear();
        setListLook(false);
        for (QPushButton* b : { Button_dodaj, Button_edit, Button_usun, BB_uplt })
            b->setEnabled(false);
        B_p->hide();
        return;
    }
    const int r = row - 1;
    if (IsKeyCol(col)) {
        const int key = col - FirstKeyCol;
        QString caption = CapitalizeFirst(PilotWord) + u' ' + NumberWord + QString::number(row);
        const QString name = context_.names.NameText(KindRemote, Serial(m, r));
        if (!name.isEmpty())
            caption += QStringLiteral("\n\"") + name + u'"';
        caption += QStringLiteral("\n") + KeyWord + QStringLiteral(": ") + KeyNameText(key);
        Label_btn->setText(caption);
        LB_outs->setAccessibleDescription(QString(caption).replace(u'\n', u' '));
        fillList(SourceRemote(r), key);
        // An own key selects its last item and is editable. Delete is enabled even for an empty
        // list, in which case Button_usunClick does nothing. A linked key shows the source's list
        // read-only with every list button off.
        if (Link(m, r) == 0) {
            if (LB_outs->count() > 0)
                LB_outs->setCurrentRow(LB_outs->count() - 1);
            setListLook(true);
            Button_usun->setEnabled(true);
            enableListButtons(r, key);
        } else {
            LB_outs->setCurrentRow(-1);
            setListLook(false);
            for (QPushButton* b : { Button_dodaj, Button_edit, Button_usun })
                b->setEnabled(false);
        }
    } else {
        Label_btn->clear();
        LB_outs->clear();
        LB_outs->setAccessibleDescription(QString());
        setListLook(false);
        for (QPushButton* b : { Button_dodaj, Button_edit, Button_usun })
            b->setEnabled(false);
    }

    // A remote whose configuration another present remote borrows stays.
    BB_uplt->setEnabled(Serial(m, r) != 0 && (Link(m, r) != 0 || RemoteBorrowers(m, r).empty()));
    placeB_p();
}

bool RemotesPage::ownKey(int& remote, int& key) const
{
    // Succeeds only on a key column of a remote row whose link is 0, so a borrowed list is never
    // written to.
    const int col = SG_plt->currentCol();
    const int row = SG_plt->currentRow();
    if (!IsKeyCol(col) || !IsRemoteRow(row) || Link(context_.memory, row - 1) != 0)
        return false;
    remote = row - 1;
    key = col - FirstKeyCol;
    return true;
}

void RemotesPage::storeList(int remote, int key, const QList<uint8_t>& values, int select)
{
    StoreKeyAssignments(context_.memory, remote, key, values);
    SG_plt->gridModel()->refresh();
    // What the image took, not what was asked for.
    fillList(remote, key);
    if (LB_outs->count() > 0)
        LB_outs->setCurrentRow(std::clamp(select, 0, int(LB_outs->count()) - 1));
    enableListButtons(remote, key);
}

void RemotesPage::Button_dodajClick()
{
    AssignmentList items;
    // The menu is given the items now in the list before it opens for adding.
    for (int i = 0; i < LB_outs->count(); ++i)
        items << AssignmentItem { LB_outs->item(i)->text(),
            uint8_t(LB_outs->item(i)->data(Qt::UserRole).toUInt()) };
    PopupMenu1->SetOutputItemsEnabled(items);
    PopupMenu1->setTarget(AssignmentMenu::AddTarget);
    // The none entry is hidden for adding; PopupMenu1Choice also drops a zero value sent with
    // AddTarget.
    PopupMenu1->setBrakVisible(false);
    PopupMenu1->popup(Button_dodaj->mapToGlobal(QPoint(Button_dodaj->width() - 20, 5)));
}

void RemotesPage::Button_editClick()
{
    // The return below is taken only after the menu has been reset, so a right-click still finds
    // it prepared.
    PopupMenu1->SetOutputItemsEnabled();
    QListWidgetItem* item = LB_outs->currentItem();
    if (LB_outs->count() == 0 || !item)
        return;
    // The edit target carries the current item's value. With the none entry visible, picking it
    // sends 0, which deletes that item.
    PopupMenu1->setTarget(AssignmentMenu::EditTarget(uint8_t(item->data(Qt::UserRole).toUInt())));
    PopupMenu1->setBrakVisible(true);
    PopupMenu1->popup(Button_dodaj->mapToGlobal(QPoint(Button_dodaj->width() - 20, 5)));
}

void RemotesPage::Button_usunClick()
{
    int remote = 0;
    int key = 0;
    const int at = LB_outs->currentRow();
    // Deleting needs an own key and a current item.
    if (!ownKey(remote, key) || at < 0 || LB_outs->count() == 0)
        return;
    QList<uint8_t> values = listValues();
    values.removeAt(at);
    AssignmentList items;
    // The menu's item list is rebuilt from what remains, so the context-menu popup on Add or Edit
    // matches the new list.
    for (uint8_t v : values)
        items << AssignmentItem { AssignmentLongText(context_.memory, v), v };
    PopupMenu1->SetOutputItemsEnabled(items);
    storeList(remote, key, values, at);
}

void RemotesPage::PopupMenu1Choice(uint8_t value, int target)
{
    int remote = 0;
    int key = 0;
    // Only an own key's list takes assignments; a linked one shows another's.
    if (!ownKey(remote, key))
        return;
    QList<uint8_t> values = listValues();
    int at = LB_outs->currentRow();
    // A value of 0 deletes the current item, but only for an edit target. Any other value replaces
    // the current row's item for an edit target, or is appended for AddTarget.
    if (value == 0) {
        if (target == AssignmentMenu::AddTarget || at < 0)
            return;
        values.removeAt(at);
    } else if (target != AssignmentMenu::AddTarget) {
        if (at < 0)
            return;
        values[at] = value;
    } else {
        // An item that would find no room in the image is not added at all.
        if (!CanAddKeyAssignment(context_.memory, remote, key, int(values.size()))) {
            // When the image has no room, the value is not added; the beep is the only feedback.
            QApplication::beep();
            return;
        }
        values << value;
        // The new item is selected, once storeList has reloaded the list from the image.
        at = int(values.size()) - 1;
    }
    storeList(remote, key, values, at);
}

// ---- Link menu ----

void RemotesPage::B_pClick()
{
    // The link byte address comes from the button's tag; an address outside the link table opens
    // nothing.
    const ControllerMemory& m = context_.memory;
    const int address = B_p->property("tag").toInt();
    const int r = address - Mem::RemoteLinkTable;
    if (r < 0 || r >= Mem::RemoteCount)
        return;
    const uint8_t current = Link(m, r);
    const QList<QAction*> entries = PopupMenu4->actions();
    // Everything but N0ORG1 is deleted, including separators and the disabled line that lists the
    // borrowers, along with the old action group, so entries never pile up between openings.
    for (QAction* a : entries)
        if (a != N0ORG1)
            delete a;
    delete PopupMenu4->findChild<QActionGroup*>();
    auto* group = new QActionGroup(PopupMenu4);
    group->addAction(N0ORG1);
    N0ORG1->setChecked(current == 0);
    // A remote others borrow from keeps its own configuration: the menu says why.
    if (!RemoteBorrowers(m, r).empty()) {
        PopupMenu4->addSeparator();
        PopupMenu4->addAction(LendsText(m, r))->setEnabled(false);
    }
    // Only links CheckRemoteLink accepts are offered, so a remote that lends its configuration
    // gets no link entries at all.
    for (int i = 0; i < Mem::RemoteCount; ++i) {
        if (CheckRemoteLink(m, r, i + 1) != LinkRefusal::None)
            continue;
        QAction* a = PopupMenu4->addAction(LinkEntryText(i + 1));
        a->setCheckable(true);
        a->setData(i + 1);
        a->setChecked(current == i + 1);
        group->addAction(a);
    }
    // The address is kept for N0ORG1Click, which uses it instead of reading B_p again.
    popupMenu4Tag_ = address;
    PopupMenu4->popup(B_p->mapToGlobal(QPoint(10, 5)));
}

void RemotesPage::N0ORG1Click(QAction* entry)
{
    const int r = popupMenu4Tag_ - Mem::RemoteLinkTable;
    // The choice is checked again, because the image may have changed while the menu was open.
    if (!entry || r < 0 || r >= Mem::RemoteCount
        || CheckRemoteLink(context_.memory, r, entry->data().toInt()) != LinkRefusal::None)
        return;
    // Unlike a typed link, the pool stays: choosing ORG. again brings the old lists back.
    context_.memory.cfg(popupMenu4Tag_) = uint8_t(entry->data().toInt());
    // A menu choice writes only the link byte, so the grid and the panel are refreshed by hand.
    SG_plt->gridModel()->refresh();
    selectCell(SG_plt->currentCol(), SG_plt->currentRow());
}

// ---- Delete remote ----

void RemotesPage::BB_upltClick()
{
    const int row = SG_plt->currentRow();
    // Rows without a serial have nothing to delete.
    if (!IsRemoteRow(row) || Serial(context_.memory, row - 1) == 0)
        return;
    if (context_.host.MessageDlg(
            DeleteDeviceQuestion(KindRemote, row), MsgKind::Confirmation, MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return;
    // Only the four serial bytes are cleared. The row's link byte and key lists stay in the image,
    // and the row now draws as empty.
    WriteSerial(0, context_.memory.ConfigImage, Mem::RemoteSerials + 4 * (row - 1));
    SG_plt->gridModel()->refresh();
    // With the serial at 0, selectCell disables the delete-remote button for this row.
    selectCell(SG_plt->currentCol(), row);
}
