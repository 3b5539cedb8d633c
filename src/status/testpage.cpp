/*
 * Builds the service test page and ties its widgets to the command engine. Switch boxes write
 * engine flags directly, and buttons turn widget state into commands handed to ForceCommand. Trace
 * lines reach the four memos through the TestTools overrides. Edit1's text goes through
 * typedCommand, which SendCmd, Return in Edit1, "TX only" and RawCommand share. The siren radio
 * groups are kept in sirenGroups_, so sirenItem and setSirenItem can read and set them by siren
 * index. The constructor builds every widget before wiring the signals, then pushes the boxes'
 * starting states into the engine.
 */
#include "status/testpage.h"

#include "config/controllermemory.h"
#include "config/logfile.h"
#include "config/settings.h"
#include "link/frame.h"
#include "protocol/commandengine.h"
#include "status/tracememo.h"
#include "words/tracetexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace
{
const QString PageCaption = QStringLiteral("Testy");
// Id of the radio item each siren group starts on, and the id sirenItem reports when a group has
// nothing checked.
constexpr int NopItem = 15;

// Makes a memo that keeps at most lines lines. fixed picks the system fixed-pitch font, which is
// used for the two hex trace memos, Memo5 and Memo4.
TraceMemo* memo(const char* name, const QString& accessibleName, int lines, bool fixed, QWidget* parent)
{
    auto* m = new TraceMemo(lines, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setAccessibleName(accessibleName);
    if (fixed)
        m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
}

QCheckBox* check(const char* name, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QSpinBox* spin(const char* name, const QString& accessibleName, int min, int max, int value, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setAccessibleName(accessibleName);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Lays widgets out two to a row: the i-th goes to row i/2, column i%2, so four widgets fill a 2x2
// grid, with index 3 landing at row 1, column 1.
QGridLayout* twoByTwo(std::initializer_list<QWidget*> widgets)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (QWidget* w : widgets) {
        grid->addWidget(w, i / 2, i % 2);
        ++i;
    }
    return grid;
}
} // namespace

TestPage::TestPage(const PageContext& context, QWidget* parent)
    : Page(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("TS_testy"));
    setWindowTitle(PageCaption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    auto* outer = new QSplitter(Qt::Horizontal, this);
    outer->setChildrenCollapsible(false);
    row->addWidget(outer);

    auto* left = new QSplitter(Qt::Vertical, outer);
    left->setChildrenCollapsible(false);
    Memo1 = memo("Memo1", QStringLiteral("Tx/Rx"), Memo1Lines, false, left);
    Memo5 = memo("Memo5", QStringLiteral("KVR - HRN (0x90)"), Memo5Lines, true, left);
    Memo4 = memo("Memo4", QStringLiteral("0xA0"), Memo4Lines, true, left);
    outer->addWidget(left);
    outer->addWidget(buildControls());
    Memo2 = memo("Memo2", QStringLiteral("Rx"), Memo2Lines, false, outer);
    outer->addWidget(Memo2);
    // Only the memo columns grow with the window. The controls column keeps its size, while
    // Memo1's column takes three shares of extra width to Memo2's two.
    outer->setStretchFactor(0, 3);
    outer->setStretchFactor(1, 0);
    outer->setStretchFactor(2, 2);
    // Mouse events arrive at a memo's viewport and key events at the memo itself, so both are
    // filtered for the clearing done in eventFilter.
    for (TraceMemo* m : { Memo1, Memo2, Memo4, Memo5 }) {
        m->installEventFilter(this);
        m->viewport()->installEventFilter(this);
    }

    CommandEngine& engine = context_.engine;
    connect(CB_DEB, &QCheckBox::toggled, this, [&engine](bool on) { engine.CB_DEB = on; });
    connect(CB_TX, &QCheckBox::toggled, this, [this] { CB_TXClick(); });
    // Unticking "no stat" restarts RW_Timer as well as clearing the engine flag.
    connect(CB_stop, &QCheckBox::toggled, this, [this, &engine](bool on) {
        engine.CB_stop = on;
        // A finished exchange started nothing meanwhile: the cycle goes on now.
        if (!on)
            engine.RW_Timer.start();
    });
    connect(CB_echo, &QCheckBox::toggled, this, [&engine](bool on) { engine.CB_echo = on; });
    connect(CB_DIAGNOSTICS, &QCheckBox::toggled, this, [this] { CB_DIAGNOSTICSClick(); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });
    connect(SpinEdit13, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Btn_HRNsen, &QPushButton::clicked, this, [this] { Btn_HRNsenClick(); });
    // Return in Edit1 does the same as pressing SendCmd.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Button3Click(); });

    // The engine starts with the switches as the page shows them.
    engine.CB_DEB = CB_DEB->isChecked();
    // Only CB_DEB starts ticked (set in buildControls), so these four engine flags start false to
    // match their unticked boxes.
    engine.CB_TX = engine.CB_stop = engine.CB_echo = engine.CB_DIAGNOSTICS = false;
    // Pushes SpinEdit1's starting value, 128, to the transfer.
    SpinEdit1Change();
}

QWidget* TestPage::buildControls()
{
    // The controls column scrolls vertically only; the minimum width set at the end leaves room
    // for the panel plus a vertical scroll bar.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PanelTest"));
    scroll->setAccessibleName(QStringLiteral("Narzędzia testowe"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget(scroll);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(4, 2, 4, 2);
    col->setSpacing(3);

    Label_UPTIME = new QLabel(QStringLiteral("Czas: 00:00"), panel);
    Label_UPTIME->setObjectName(QStringLiteral("Label_UPTIME"));
    CB_DEB = check("CB_DEB", QStringLiteral("PCLINK START DEBUG "), panel);
    // Ticked at start; the constructor copies this state into engine.CB_DEB.
    CB_DEB->setChecked(true);
    CB_RXbeep = check("CB_RXbeep", QStringLiteral("Rx beep"), panel);
    CB_AL = check("CB_AL", QStringLiteral("Alarm OUT1"), panel);
    CB_IN2 = check("CB_IN2", QStringLiteral("Alarm IN2"), panel);
    Button5 = button("Button5", QStringLiteral("Button5"), panel);
    // Captions that are codes get a name that says what they do.
    Button5->setAccessibleName(QString::fromUtf8("Button5: nowe urządzenie"));
    col->addWidget(Label_UPTIME);
    col->addLayout(twoByTwo({ CB_DEB, CB_RXbeep, CB_AL, CB_IN2 }));
    col->addWidget(Button5);

    auto* send = new QHBoxLayout;
    Button3 = button("Button3", QStringLiteral("SendCmd"), panel);
    Edit1 = new QLineEdit(QStringLiteral("02"), panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The edit shares the button's text as its accessible name, so it is announced as the SendCmd
    // input.
    Edit1->setAccessibleName(Button3->text());
    send->addWidget(Button3);
    send->addWidget(Edit1, 1);
    col->addLayout(send);

    CB_TX = check("CB_TX", QStringLiteral("TX only"), panel);
    CB_stop = check("CB_stop", QStringLiteral("no stat"), panel);
    CB_echo = check("CB_echo", QStringLiteral("echo"), panel);
    CB_DIAGNOSTICS = check("CB_DIAGNOSTICS", QStringLiteral("DIAGNOSTICS"), panel);
    col->addLayout(twoByTwo({ CB_TX, CB_stop, CB_echo, CB_DIAGNOSTICS }));

    auto* len = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("wr_len"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Bytes per transfer block, 1 to 128, starting at the largest; each change reaches Transfer
    // through SpinEdit1Change.
    SpinEdit1 = spin("SpinEdit1", QString::fromUtf8("wr_len: bajty w bloku transmisji"), 1, 128, 128, panel);
    Label1->setBuddy(SpinEdit1);
    len->addWidget(Label1);
    len->addWidget(SpinEdit1);
    len->addStretch(1);
    col->addLayout(len);

    auto* sync = new QHBoxLayout;
    Button2 = button("Button2", QStringLiteral("SetAutoSync"), panel);
    Button4 = button("Button4", QStringLiteral("Force Resync"), panel);
    sync->addWidget(Button2);
    sync->addWidget(Button4);
    col->addLayout(sync);

    auto* c = new QHBoxLayout;
    Button1 = button("Button1", QStringLiteral("0C"), panel);
    c->addWidget(Button1);
    // Four boxes for bits 0 to 3 of the first byte after the command code that Button1 sends.
    for (int i = 0; i < 4; ++i) {
        CheckBox[size_t(i)]
            = check(QStringLiteral("CheckBox%1").arg(i + 1).toLatin1().constData(), QString(), panel);
        CheckBox[size_t(i)]->setAccessibleName(QStringLiteral("0C: bit %1").arg(i));
        c->addWidget(CheckBox[size_t(i)]);
    }
    // Second byte after the command code in Button1's command, from 0 to 128.
    SpinEdit13 = spin("SpinEdit13", Button1->text(), 0, 128, 0, panel);
    c->addWidget(SpinEdit13);
    c->addStretch(1);
    col->addLayout(c);

    auto* sirens = new QHBoxLayout;
    for (int i = 0; i < 4; ++i)
        sirens->addWidget(RG_S[size_t(i)] = buildSirenGroup(i, panel));
    col->addLayout(sirens);

    auto* hrn = new QHBoxLayout;
    Btn_HRNsen = button("Btn_HRNsen", QStringLiteral("Send to HRN"), panel);
    Label16 = new QLabel(panel);
    Label16->setObjectName(QStringLiteral("Label16"));
    // Selectable, so the hex of the last siren command can be copied.
    Label16->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hrn->addWidget(Btn_HRNsen);
    hrn->addWidget(Label16, 1);
    col->addLayout(hrn);
    col->addStretch(1);

    scroll->setWidget(panel);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own minimum width plus a vertical scroll bar's width and two pixels, so the
    // panel fits without sideways scrolling once the vertical bar shows.
    scroll->setMinimumWidth(
        panel->minimumSizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    return scroll;
}

QGroupBox* TestPage::buildSirenGroup(int siren, QWidget* parent)
{
    // Group box S1..S4 for siren 0..3, with one radio button per SirenCommandItems text. A
    // button's id is its index in that list, which is the value sirenItem returns.
    auto* box = new QGroupBox(QStringLiteral("S%1").arg(siren + 1), parent);
    box->setObjectName(QStringLiteral("RG_S%1").arg(siren + 1));
    auto* group = new QButtonGroup(box);
    auto* items = new QVBoxLayout(box);
    items->setSpacing(0);
    items->setContentsMargins(4, 2, 4, 2);
    const auto& texts = SirenCommandItems();
    for (int i = 0; i < int(texts.size()); ++i) {
        auto* r = new QRadioButton(texts[size_t(i)], box);
        group->addButton(r, i);
        items->addWidget(r);
    }
    group->button(NopItem)->setChecked(true);
    sirenGroups_[size_t(siren)] = group;
    return box;
}

int TestPage::sirenItem(int siren) const
{
    // checkedId is -1 when no button is checked; that reads as NopItem.
    const int id = sirenGroups_.at(size_t(siren))->checkedId();
    return id < 0 ? NopItem : id;
}

void TestPage::setSirenItem(int siren, int item)
{
    // An item id with no button changes nothing.
    if (QAbstractButton* b = sirenGroups_.at(size_t(siren))->button(item))
        b->setChecked(true);
}

bool TestPage::eventFilter(QObject* watched, QEvent* event)
{
    // A double click clears a memo; Delete does the same from the keyboard.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* m = qobject_cast<TraceMemo*>(watched->parent())) {
            Memo1DblClick(m);
            // Consumed, so the view does not also act on it.
            return true;
        }
    // Delete arrives at the memo itself, which holds the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        if (auto* m = qobject_cast<TraceMemo*>(watched)) {
            Memo1DblClick(m);
            return true;
        }
    return Page::eventFilter(watched, event);
}

void TestPage::Memo1DblClick(TraceMemo* memo)
{
    memo->clear();
}

std::optional<ShortBytes> TestPage::typedCommand(bool tell)
{
    const RawCommandText r = ParseRawCommand(Edit1->text());
    // A non-negative badPosition refuses the text. With tell, the reason is shown in a modal box
    // and the refused character is selected in Edit1, so it can be retyped at once.
    if (r.badPosition >= 0) {
        if (tell) {
            context_.host.MessageDlg(
                RawCommandRefusedText(Edit1->text(), r.badPosition), MsgKind::Error, MsgButtons::Ok);
            Edit1->setFocus();
            Edit1->setSelection(r.badPosition, 1);
        }
        return std::nullopt;
    }
    // Edit1 is rewritten only when the cleaned text differs, so the entry afterwards shows as the
    // parser wrote it.
    if (Edit1->text() != r.cleaned)
        Edit1->setText(r.cleaned);
    return r.bytes;
}

ShortBytes TestPage::RawCommand()
{
    // "TX only" repeats: a text that is not a command sends nothing.
    return typedCommand(false).value_or(ShortBytes());
}

void TestPage::Button3Click()
{
    // A refused text sends nothing; typedCommand has already told the user why.
    if (const auto command = typedCommand(true))
        context_.engine.ForceCommand(*command);
}

void TestPage::CB_TXClick()
{
    CommandEngine& engine = context_.engine;
    if (!CB_TX->isChecked()) {
        engine.CB_TX = false;
        // Poll turns did nothing meanwhile; the cycle resumes.
        engine.RW_Timer.start();
        return;
    }
    // Raw frames would leave a transfer without its requests; a text that is
    // not a command sends nothing.
    std::optional<ShortBytes> command;
    // While the engine may not start an exchange, no text is parsed and no box is shown; command
    // stays empty and the box is unticked.
    if (engine.MayStart())
        command = typedCommand(true);
    if (!command) {
        // Unticking emits toggled again, so this call re-enters CB_TXClick through its unchecked
        // branch: engine.CB_TX goes false and RW_Timer restarts.
        CB_TX->setChecked(false);
        return;
    }
    engine.CB_TX = true;
    engine.ForceCommand(*command);
    // Sends whatever PendingCommand holds after ForceCommand straight over the link instead of at
    // a poll turn, then sets PendingCommand to Cmd::None.
    engine.Link.SendFrame(engine.PendingCommand);
    engine.PendingCommand = ShortBytes { Cmd::None };
}

void TestPage::CB_DIAGNOSTICSClick()
{
    context_.engine.CB_DIAGNOSTICS = CB_DIAGNOSTICS->isChecked();
}

void TestPage::SpinEdit1Change()
{
    context_.engine.Transfer.SpinEdit1Change(SpinEdit1->value());
}

void TestPage::Button1Click()
{
    // Example: with boxes 1 and 3 ticked (i = 0 and 2) the mask is 0b0101 = 5; with SpinEdit13 at
    // 20 the command is ConfigureSirens, 5, 20.
    uint8_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (CheckBox[size_t(i)]->isChecked())
            mask |= uint8_t(1 << i);
    context_.engine.ForceCommand(
        ShortBytes { Cmd::ConfigureSirens, mask, uint8_t(SpinEdit13->value() & 0xFF) });
}

void TestPage::queueSirenResync()
{
    // Goes out with the next poll turn; RW_Timer is left alone.
    const uint8_t mask = context_.memory.SirenResyncMask();
    // A zero mask means no siren is marked, so nothing is queued.
    if (mask != 0)
        context_.engine.ForceCommand(ShortBytes { Cmd::ConfigureSirens, mask, 0x00 }, false);
}

void TestPage::Button2Click()
{
    // While the engine may not start an exchange, the click does nothing.
    if (!context_.engine.MayStart())
        return;
    // Devices are marked before the mask is computed, so the mask covers the devices just marked.
    context_.memory.MarkChangedDevicesForResync();
    context_.memory.ComputeSirenResyncMask();
    queueSirenResync();
}

void TestPage::Button4Click()
{
    if (!context_.engine.MayStart())
        return;
    context_.memory.MarkAllDevices();
    queueSirenResync();
}

void TestPage::Button5Click()
{
    // Only emits the signal; the page opens no dialog itself.
    emit newDeviceDialogRequested();
}

void TestPage::Btn_HRNsenClick()
{
    // Cleared first, so after an empty or refused command the label is blank rather than showing
    // an earlier command.
    Label16->clear();
    // items[i] is the radio id chosen for siren i, or NopItem when none is checked.
    std::array<int, 4> items {};
    for (int i = 0; i < 4; ++i)
        items[size_t(i)] = sirenItem(i);
    const ShortBytes command = SirenCommandBytes(items);
    if (command.isEmpty())
        return;
    // The label shows the bytes only when ForceCommand accepted them.
    if (context_.engine.ForceCommand(command))
        Label16->setText(HexDump(command));
}

void TestPage::Memo1Add(const QString& line)
{
    Memo1->appendPlainText(line);
}

void TestPage::Memo2Add(const QString& line)
{
    Memo2->appendPlainText(line);
}

void TestPage::Memo4Add(const QString& line)
{
    Memo4->appendPlainText(line);
}

void TestPage::Memo5Add(const QString& line)
{
    Memo5->appendPlainText(line);
}

void TestPage::DecodeTraceA0(const ShortBytes& fromLength)
{
    // Frames that give an empty text add nothing to Memo4. Each line that is added is prefixed
    // with TraceStamp() and " : ".
    const QString text = TraceA0Text(fromLength);
    if (!text.isEmpty())
        Memo4Add(TraceStamp() + QStringLiteral(" : ") + text);
}

void TestPage::DecodeTrace90(const ShortBytes& payload)
{
    const QString text = Trace90Text(payload);
    if (text.isEmpty())
        return;
    // Memo5 lines carry no stamp. In service mode the same text is also appended to the log file
    // named in the settings.
    Memo5Add(text);
    if (context_.serviceMode)
        WriteLogLine(context_.settings.LogFilePath(), text);
}

void TestPage::setUptimeText(const QString& text)
{
    // Skips setText when the text is unchanged, so a repeated value leaves the label alone.
    if (Label_UPTIME->text() != text)
        Label_UPTIME->setText(text);
}

bool TestPage::alarmOut1Checked() const
{
    return CB_AL->isChecked();
}

bool TestPage::alarmIn2Checked() const
{
    return CB_IN2->isChecked();
}

bool TestPage::rxBeepChecked() const
{
    return CB_RXbeep->isChecked();
}
