/*
 * The "Czasy/Wyjścia" page edits the configuration bytes in ControllerMemory: contact type and
 * control mode of each output, contact type of three service outputs, output timers, the hex
 * service password and the maximum time without communication. Output names go to NamesStore. The
 * three grids get their cells, access and edits through the handler lambdas wired in
 * buildControls, and a cell is flagged changed when Differs reports its bytes. Every edit is
 * written to memory at once; refresh, run on each show, redraws the grids and reloads both line
 * edits. On focus loss the line edits replace their text with the stored value.
 */
#include "editors/outputspage.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "words/texts.h"
#include "words/texts_times.h"
#include "words/texts_words.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace
{

QString PageCaption()
{
    return QStringLiteral("Czasy/Wyjścia");
}
const QString NC = ContactTypeText(1);
const QString NO = ContactTypeText(0);
// Both grids sit in the outputs group; a listener tells them apart by name.
const QString ServiceOutputsName = QStringLiteral("Wyjścia serwisowe");

// The text after the first two characters, from its first digit, without blanks.
QString SecondNumberText(const QString& t)
{
    // Example: "12 min 34 s" becomes " min 34 s" after mid(2), then "34 s" once the leading
    // non-digits are dropped, then "34s" once the blanks are removed.
    QString rest = t.mid(2);
    while (!rest.isEmpty() && !rest.front().isDigit())
        rest.remove(0, 1);
    return rest.remove(u' ');
}

void SetFieldColor(QLineEdit* edit, const QColor& color)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, color);
    edit->setPalette(p);
}

QIcon EyeIcon()
{
    // A 20 x 20 eye for the show-password toggle: an almond outline made of two quadratic curves
    // around a filled pupil of radius 3.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    QPainterPath eye;
    eye.moveTo(2, 10);
    eye.quadTo(10, 2, 18, 10);
    eye.quadTo(10, 18, 2, 10);
    p.drawPath(eye);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(10, 10), 3, 3);
    return QIcon(pm);
}

constexpr int PasswordMaxLength = 4;

} // namespace

OutputsPage::OutputsPage(ControllerMemory& memory, NamesStore& names, QWidget* parent)
    : Page(parent)
    , memory_(memory)
    , names_(names)
{
    setObjectName(QStringLiteral("TS_OUTS"));
    setWindowTitle(PageCaption());
    buildControls();
}

void OutputsPage::buildControls()
{
    // Password.
    GB_pass = new QGroupBox(Words::PasswordTitle, this);
    // The four-character mask "CCCC;0; " is kept by the length limit and
    // ME_passKeyPress; a Qt mask would drop typed blanks from the text.
    ME_pass = new QLineEdit(GB_pass);
    ME_pass->setObjectName(QStringLiteral("ME_pass"));
    // The length limit is what keeps the field to four characters; ME_passChange pads shorter text
    // with '0' before it stores the bytes.
    ME_pass->setMaxLength(PasswordMaxLength);
    ME_pass->setEchoMode(QLineEdit::Password);
    // Hidden characters show as "*" on every platform, not the style's bullet.
    ME_pass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    QFont passFont(QStringLiteral("Monospace"));
    passFont.setStyleHint(QFont::TypeWriter);
    passFont.setFixedPitch(true);
    passFont.setBold(true);
    passFont.setPixelSize(16);
    ME_pass->setFont(passFont);
    ME_pass->setFixedWidth(80);
    SetFieldColor(ME_pass, GridColors::Editable);
    ME_pass->installEventFilter(this);
    // textEdited fires only on user edits, not on setText. The text that refresh and ME_passExit
    // set is therefore not stored back by this connection.
    connect(ME_pass, &QLineEdit::textEdited, this, [this] { ME_passChange(); });
    SpeedButton1 = new QToolButton(GB_pass);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setIcon(EyeIcon());
    SpeedButton1->setToolTip(QStringLiteral("Pokaż hasło"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    auto* passRow = new QHBoxLayout(GB_pass);
    passRow->addWidget(ME_pass);
    passRow->addWidget(SpeedButton1);
    passRow->addStretch();

    // Outputs and service outputs.
    GB_outs = new QGroupBox(Words::OutputsTitle, this);
    auto* outsModel = new GridModel(4, 9, 1, 1);
    outsModel->setGridColor(GridColors::Editable);
    outsModel->setFixedColor(GridColors::Silver);
    outsModel->setHandlers([this](int c, int r) { return SG_OUTSDrawCell(c, r); },
        [this](int c, int r) { return SG_OUTSSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_OUTSSetEditText(c, r, t); });
    SG_OUTS = new GridView(outsModel, GB_outs);
    SG_OUTS->setObjectName(QStringLiteral("SG_OUTS"));
    SG_OUTS->setColumnWidths({ 40, 149, 40, 67 });
    SG_OUTS->setRowHeights(22);
    SG_OUTS->keyPress = [this](QChar& k) { SG_OUTSKeyPress(k); };
    SG_OUTS->dblClick = [this] { SG_OUTSDblClick(); };

    // No edit handler is given here, so this grid has no text editing; its names come from
    // ServiceOutputText, and keys only change the contact column.
    auto* ftModel = new GridModel(3, 4, 2, 1);
    ftModel->setHandlers([this](int c, int r) { return SG_FT_TMPDrawCell(c, r); },
        [this](int c, int r) { return SG_FT_TMPSelectCell(c, r); }, nullptr);
    SG_FT_TMP = new GridView(ftModel, GB_outs);
    SG_FT_TMP->setObjectName(QStringLiteral("SG_FT_TMP"));
    SG_FT_TMP->setAccessibleName(ServiceOutputsName);
    SG_FT_TMP->setColumnWidths({ 40, 149, 40 });
    SG_FT_TMP->setRowHeights(22);
    SG_FT_TMP->keyPress = [this](QChar& k) { SG_FT_TMPKeyPress(k); };
    SG_FT_TMP->dblClick = [this] { SG_FT_TMPDblClick(); };

    // Timers.
    GB_tms = new QGroupBox(Words::TimesTitle, this);
    auto* tmsModel = new GridModel(2, 9, 1, 1);
    tmsModel->setGridColor(GridColors::Editable);
    tmsModel->setFixedColor(GridColors::Gray);
    tmsModel->setHandlers([this](int c, int r) { return SG_TMSDrawCell(c, r); },
        [this](int c, int r) { return SG_TMSSelectCell(c, r); },
        [this](int c, int r, const QString& t) { SG_TMSSetEditText(c, r, t); });
    SG_TMS = new GridView(tmsModel, GB_tms);
    SG_TMS->setObjectName(QStringLiteral("SG_TMS"));
    SG_TMS->setColumnWidths({ 40, 103 });
    SG_TMS->setRowHeights(24);

    // Maximum time without communication.
    GB_trg = new QGroupBox(Words::LinkLossTitle, this);
    ME_TRG = new QLineEdit(GB_trg);
    ME_TRG->setObjectName(QStringLiteral("ME_TRG"));
    // The unit words are escaped so their letters stay literal in the mask. The converted mask is
    // kept in trgMask_ because ME_TRGChange uses its handlerText and the event filter uses it with
    // MaskRefusesKey.
    trgMask_ = ConvertEditMask(QStringLiteral("99 ") + EscapeMask(HoursWord()) + QStringLiteral(" 99 ")
        + EscapeMask(MinutesWord()) + QStringLiteral(";1; "));
    ME_TRG->setInputMask(trgMask_.qtMask);
    SetFieldColor(ME_TRG, GridColors::Editable);
    ME_TRG->installEventFilter(this);
    connect(ME_TRG, &QLineEdit::textEdited, this, [this] { ME_TRGChange(); });
    auto* trgRow = new QHBoxLayout(GB_trg);
    trgRow->addWidget(ME_TRG);
    trgRow->addStretch();

    // The third arguments, 9 here and 7 for SG_FT_TMP, equal the left text offsets the DrawCell
    // handlers use for these contact columns.
    SG_OUTS->ensureColumnFits(2, { Words::ContactType, NC }, 9);
    SG_OUTS->ensureColumnFits(3, { Words::ControlMode, OutputModeText(true), OutputModeText(false) });
    SG_FT_TMP->ensureColumnFits(1, { ServiceOutputText(0), ServiceOutputText(1), ServiceOutputText(2) });
    SG_FT_TMP->ensureColumnFits(2, { Words::ContactType, NC }, 7);
    SG_TMS->ensureColumnFits(1, { TimerText(99, 99) });
    for (GridView* g : { SG_OUTS, SG_FT_TMP, SG_TMS }) {
        g->ensureColumnsFitCells();
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With scroll bars off and the widget fixed to gridSize, every row and column is shown at
        // once and the grids never scroll.
        g->setFixedSize(g->gridSize());
    }
    auto* outsColumn = new QVBoxLayout(GB_outs);
    outsColumn->addWidget(SG_OUTS);
    outsColumn->addSpacing(8);
    outsColumn->addWidget(SG_FT_TMP);
    outsColumn->addStretch();
    auto* tmsColumn = new QVBoxLayout(GB_tms);
    tmsColumn->addWidget(SG_TMS);
    tmsColumn->addStretch();

    auto* side = new QVBoxLayout;
    side->addWidget(GB_pass);
    side->addWidget(GB_trg);
    side->addStretch();
    auto* page = new QHBoxLayout(this);
    page->addWidget(GB_outs);
    page->addWidget(GB_tms);
    page->addLayout(side);
    page->addStretch();

    // Tab follows the columns from the left; the password field was made first.
    QWidget* const order[] = { SG_OUTS, SG_FT_TMP, SG_TMS, ME_pass, SpeedButton1, ME_TRG };
    // Each adjacent pair in order is chained, so Tab runs SG_OUTS, SG_FT_TMP, SG_TMS, ME_pass,
    // SpeedButton1, ME_TRG.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void OutputsPage::refresh()
{
    SG_OUTS->gridModel()->refresh();
    SG_FT_TMP->gridModel()->refresh();
    SG_TMS->gridModel()->refresh();
    ME_pass->setText(PasswordText());
    // setText does not emit textEdited, so ME_passChange is called directly to set the field
    // colour; it writes back the same digits it was given.
    ME_passChange();
    ME_TRGExit();
}

void OutputsPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    refresh();
}

bool OutputsPage::eventFilter(QObject* watched, QEvent* event)
{
    // A key with text and no Ctrl or Alt goes through ME_passKeyPress. If the handler nulls the
    // key, the event is swallowed. If it changes the key (a lower-case hex letter made upper
    // case), a new event carrying the changed character is sent. The filter is removed around that
    // send so the new event is not filtered a second time.
    if (watched == ME_pass && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        if (!t.isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar k = t.at(0);
            ME_passKeyPress(k);
            if (k.isNull())
                return true;
            if (k != t.at(0)) {
                QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(), QString(k));
                ME_pass->removeEventFilter(this);
                QCoreApplication::sendEvent(ME_pass, &changed);
                ME_pass->installEventFilter(this);
                return true;
            }
        }
    } else if (watched == ME_TRG && event->type() == QEvent::KeyPress) {
        // A refused key typed over a selection would store the emptied time.
        if (MaskRefusesKey(trgMask_, TypedCharacter(static_cast<QKeyEvent*>(event)), ME_TRG))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving either field rewrites its text from memory, dropping any partly typed value.
        if (watched == ME_pass)
            ME_passExit();
        else if (watched == ME_TRG)
            ME_TRGExit();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SG_OUTS ----

GridCell OutputsPage::SG_OUTSDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        const QString headers[] = { QString(), Words::Name, Words::ContactType, Words::ControlMode };
        c.text = headers[col];
        return c;
    }
    if (col == 0) {
        c.text = QStringLiteral("OUT") + QString::number(row);
        return c;
    }
    const int r = row - 1;
    // Contact cells are drawn 9 pixels in and the other cells 4 pixels in, matching the widths
    // reserved by ensureColumnFits.
    c.textOffset = { col == 2 ? 9 : 4, 4 };
    switch (col) {
    case 1: c.text = names_.NameText(KindOutput, uint32_t(row)); break;
    case 2:
        c.text = ContactTypeText(memory_.cfg(Mem::ContactTypes + r));
        c.changed = memory_.Differs(Mem::ContactTypes + r, 1);
        break;
    case 3:
        // When there are no output modes, the mode column shows the false-mode text dimmed, and
        // SG_OUTSSelectCell refuses that column.
        if (memory_.HasOutputModes()) {
            c.text = OutputModeText(memory_.cfg(Mem::OutputModes + r) != 0);
            c.changed = memory_.Differs(Mem::OutputModes + r, 1);
        } else {
            c.text = OutputModeText(false);
            c.dimmed = true;
            c.highlight = false;
        }
        break;
    }
    return c;
}

CellAccess OutputsPage::SG_OUTSSelectCell(int col, int) const
{
    // The first value allows column 3 only when output modes exist; the second is true only for
    // the name column 1, the one column with a text edit handler.
    return { col != 3 || memory_.HasOutputModes(), col == 1 };
}

void OutputsPage::SG_OUTSSetEditText(int col, int row, const QString& text)
{
    // Output names are keyed by the 1-based row, so OUT1 is name 1.
    if (col == 1 && row >= 1 && row <= Mem::OutputCount)
        names_.SetName(KindOutput, uint32_t(row), text);
}

void OutputsPage::contactKey(QChar key, int address)
{
    // The key works on the cell text, not the raw byte. A space or 'N' gives NC for any text other
    // than NC, so a byte of 7 toggles to NC (1).
    QString cell = ContactTypeText(memory_.cfg(address));
    if (key == u'C')
        cell = NC;
    else if (key == u'O')
        cell = NO;
    else if (key == u' ' || key == u'N')
        cell = cell == NC ? NO : NC;
    else
        return; // another key leaves even a byte of 7 as it is
    // NC is stored as 1 and anything else as 0, so each accepted key leaves the byte at 0 or 1.
    memory_.cfg(address) = cell == NC ? 1 : 0;
}

void OutputsPage::SG_OUTSKeyPress(QChar& key)
{
    // key is passed in and out. The upper-casing makes 'c', 'o' and 'n' work, and a key set to
    // null in the name column is refused by the grid.
    if (key >= u'a' && key <= u'z')
        key = key.toUpper();
    const int col = SG_OUTS->currentCol();
    const int row = SG_OUTS->currentRow();
    if (row < 1 || row > Mem::OutputCount)
        return;
    if (col == 2) {
        // OUT1 is offset 0 within ContactTypes; OUT8 would be offset 7.
        contactKey(key, Mem::ContactTypes + row - 1);
        SG_OUTS->gridModel()->refreshCell(col, row);
    } else if (col == 3 && key == u' ' && memory_.HasOutputModes()) {
        uint8_t& mode = memory_.cfg(Mem::OutputModes + row - 1);
        // Space toggles the mode: 0 becomes 1, and any non-zero byte becomes 0.
        mode = mode != 0 ? 0 : 1;
        SG_OUTS->gridModel()->refreshCell(col, row);
    } else if (col == 1 && NameKeyRefused(*SG_OUTS, key)) {
        key = QChar();
    }
}

void OutputsPage::SG_OUTSDblClick()
{
    // A double-click on the current contact or mode cell acts as a space, which toggles the value.
    if (SG_OUTS->dblClickIsOnCurrent({ 2, 3 })) {
        QChar k(u' ');
        SG_OUTSKeyPress(k);
    }
}

// ---- SG_FT_TMP ----

GridCell OutputsPage::SG_FT_TMPDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        const QString headers[] = { QString(), Words::Name, Words::ContactType };
        c.text = headers[col];
        return c;
    }
    if (col == 0) {
        c.text = ServiceOutputTag(row - 1);
    } else if (col == 1) {
        c.text = ServiceOutputText(row - 1);
    } else {
        // The service outputs' contact bytes sit at offset ContactTmp within the ContactTypes
        // block; rows 1..3 map to ContactTmp+0..2.
        const int a = Mem::ContactTypes + Mem::ContactTmp + row - 1;
        c.text = ContactTypeText(memory_.cfg(a));
        c.changed = memory_.Differs(a, 1);
        c.textOffset = { 7, 2 };
    }
    return c;
}

CellAccess OutputsPage::SG_FT_TMPSelectCell(int, int) const
{
    return { true, false };
}

void OutputsPage::SG_FT_TMPKeyPress(QChar& key)
{
    if (key >= u'a' && key <= u'z')
        key = key.toUpper();
    const int row = SG_FT_TMP->currentRow();
    // The row check keeps the write inside the three service contact bytes whatever the cursor row
    // is.
    if (SG_FT_TMP->currentCol() == 2 && row >= 1 && row <= 3) {
        contactKey(key, Mem::ContactTypes + Mem::ContactTmp + row - 1);
        SG_FT_TMP->gridModel()->refreshCell(2, row);
    }
}

void OutputsPage::SG_FT_TMPDblClick()
{
    if (SG_FT_TMP->dblClickIsOnCurrent({ 2 })) {
        QChar k(u' ');
        SG_FT_TMPKeyPress(k);
    }
}

// ---- SG_TMS ----

GridCell OutputsPage::SG_TMSDrawCell(int col, int row) const
{
    GridCell c;
    if (row == 0) {
        c.text = col == 1 ? Words::Time : QString();
        return c;
    }
    if (col == 0) {
        c.text = QStringLiteral("  T") + QString::number(row);
        return c;
    }
    // Each timer uses two bytes: T1 starts at OutputTimers, T2 at OutputTimers+2. Differs checks
    // both bytes, so a change to either flags the cell.
    const int a = Mem::OutputTimers + 2 * (row - 1);
    c.text = TimerText(memory_.cfg(a), memory_.cfg(a + 1));
    c.changed = memory_.Differs(a, 2);
    c.editMask = SG_TMSGetEditMask(col, row);
    c.textOffset = { 4, 4 };
    return c;
}

CellAccess OutputsPage::SG_TMSSelectCell(int, int) const
{
    return { true, true };
}

QString OutputsPage::SG_TMSGetEditMask(int, int) const
{
    return QStringLiteral("99 ") + EscapeMask(MinutesWord()) + QStringLiteral(" 99 ")
        + EscapeMask(SecondsWord()) + QStringLiteral(";1; ");
}

void OutputsPage::SG_TMSSetEditText(int col, int row, const QString& text)
{
    // Text of two characters or fewer cannot hold the second number, so it is ignored.
    if (col != 1 || row < 1 || row > Mem::TimerCount || text.size() <= 2)
        return;
    // Example: "05 min 75 s" gives minutes 5 from the first two characters and seconds 75, which
    // is clamped to 59 before StoreTimer.
    uint32_t minutes = ParseCount(text.left(2).remove(u' ')) & 0xFF;
    if (minutes >= 100)
        minutes = 99;
    uint32_t seconds = ParseCount(SecondNumberText(text).trimmed());
    if (seconds >= 60)
        seconds = 59;
    memory_.StoreTimer(row - 1, int(minutes), int(seconds));
}

// ---- Password ----

QString OutputsPage::PasswordText() const
{
    QString t;
    // Each password byte is shown as the single character at index 1 of its HexText.
    for (int i = 0; i < Mem::ServicePasswordLength; ++i)
        t += HexText(memory_.cfg(Mem::ServicePassword + i)).at(1);
    return t;
}

void OutputsPage::ME_passKeyPress(QChar& key)
{
    if (key >= u'a' && key <= u'z')
        key = key.toUpper();
    // Characters up to 32 (control keys and the space) are let through.
    const bool hex = (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'F');
    // DEL (127) is the Delete key's text here: a control key, it passes.
    if (key.unicode() > 32 && key.unicode() != 0x7F && !hex)
        key = QChar();
}

void OutputsPage::ME_passChange()
{
    QString t = ME_pass->text();
    // Short text is padded with '0' so every password byte gets written: "A3" stores A, 3, 0, 0,
    // and ME_passExit later shows "A300".
    while (t.size() < Mem::ServicePasswordLength)
        t += u'0';
    for (int i = 0; i < Mem::ServicePasswordLength; ++i)
        memory_.cfg(Mem::ServicePassword + i) = uint8_t(HexValue(t.at(i)));
    // The colour follows the stored bytes, not the text, so a typed-back password turns Editable
    // again.
    SetFieldColor(ME_pass,
        memory_.Differs(Mem::ServicePassword, Mem::ServicePasswordLength) ? GridColors::Changed
                                                                          : GridColors::Editable);
}

void OutputsPage::ME_passExit()
{
    // The field shows the stored digits including the padding, so a partial entry becomes its full
    // padded form.
    ME_pass->setText(PasswordText());
}

void OutputsPage::SpeedButton1Click()
{
    ME_pass->setEchoMode(SpeedButton1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// ---- Maximum time without communication ----

void OutputsPage::ME_TRGChange()
{
    // Hours come from the first two characters and minutes from SecondNumberText. For example "01
    // <hours> 30 <minutes>" gives 1*60+30 = 90 minutes, handed to StoreTime with the bounds
    // LinkLossMin and LinkLossMax.
    const QString t = trgMask_.handlerText(ME_TRG->displayText());
    const int hours = int(ParseCount(t.left(2).remove(u' ')) & 0xFF);
    const int minutes = int(ParseCount(SecondNumberText(t)) & 0xFF);
    memory_.StoreTime(Mem::LinkLossTime, hours * 60 + minutes, Mem::LinkLossMin, Mem::LinkLossMax);
}

void OutputsPage::ME_TRGExit()
{
    // The two bytes at LinkLossTime are formatted by LinkLossText. Because of the reload, what
    // StoreTime kept is what the field shows after editing.
    ME_TRG->setText(LinkLossText(memory_.cfg(Mem::LinkLossTime), memory_.cfg(Mem::LinkLossTime + 1)));
    SetFieldColor(ME_TRG, memory_.Differs(Mem::LinkLossTime, 2) ? GridColors::Changed : GridColors::Editable);
}
