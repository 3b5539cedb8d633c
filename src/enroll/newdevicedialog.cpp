/*
 * Runs the wizard that enrolls a new wireless device into a free slot of the configuration.
 * Reports enter through Rx_NEW_DEVICE, which queues them and hands them one at a time to
 * handleReport, never while a pause or question is in progress. handleReport either records a
 * heard serial or deals with an already registered or unsynchronised device, then calls ManageIt.
 * ManageIt moves step from 0 to 4: start over, check the first device heard, require the same
 * device again, then offer its free slots. run_ and open_ let every pause notice a restart or
 * close, busy_ counts pauses and questions in progress, and Next or OK store the device with
 * PlaceDevice.
 */
#include "enroll/newdevicedialog.h"

#include "config/datafile.h"
#include "config/datafilecommands.h"
#include "config/deviceplacement.h"
#include "config/settings.h"
#include "config/textutil.h"
#include "protocol/commandengine.h"
#include "words/statustexts.h"
#include "words/texts.h"
#include "words/texts_report.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace
{
const QString Caption = QStringLiteral("Nowe urządzenie");
const QString TypeLabel = QStringLiteral("Typ urządzenia");
const QString SerialLabel = QStringLiteral("Nr seryjny");
const QString NameLabel = QStringLiteral("Nazwa");
const QString SlotLabel = QStringLiteral("nr");
const QString RepeatText = QStringLiteral("&Powtórz");
const QString NextText = QStringLiteral("Następny");
const QString OkText = QStringLiteral("OK");
const QString CancelText = QStringLiteral("Anuluj");

const QString TransmitText = QStringLiteral("Otwórz sabotaż urządzenia lub naciśnij przycisk pilota");
const QString AgainText = QStringLiteral("Jeszcze raz...");
const QString ReadText = QStringLiteral("Urządzenie wczytano!");
const QString RegisteredText = QStringLiteral("Odebrano sygnał urządzenia już zarejestrowanego");
const QString NewText = QStringLiteral("Odebrano sygnał nowego urządzenia");
const QString SameText = QStringLiteral("Odebrano sygnał urządzenia");
const QString OtherText = QStringLiteral("Odebrany sygnał urządzenia innego, niż poprzednio odebrany!");
const QString NotEnrolledText = QStringLiteral("Tego urządzenia nie można dodać w tym programie.");
const QString SlotSettingsLabel = QStringLiteral("Ustawienia miejsca");
const QString ResyncQuestion
    = QStringLiteral("Urządzenie rozsynchronizowane.\n\nWykonać ponowną synchronizację?");

const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor NewGreen(0x00, 0xBB, 0x5E);
const QColor Lime(0x00, 0xFF, 0x00);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor CommandBlue(0x00, 0x00, 0xFF);
const QColor LightPanel(0xFF, 0xFF, 0xFF);

constexpr int ResyncPollInterval = 1111;
constexpr int RegisteredPause = 2000;
constexpr int HeardPause = 1000;
constexpr int MaxSlotText = 255; // above every slot table: writes nothing

// Sets the background role's colour; auto-fill is needed so labels and line edits really paint
// that background.
void paint(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

// Sizes are in average character widths, so the dialog scales with the font; it is fixed to its
// size hint at the end.
TFormNewDev::TFormNewDev(const PageContext& context, QWidget* parent)
    : QDialog(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("FormNewDev"));
    setWindowTitle(Caption);
    paint(this, Silver);
    const QFontMetrics fm(font());
    const int em = fm.averageCharWidth();

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_cmd"));
    paint(top, LightPanel);
    Label_cmd = new QLabel(top);
    Label_cmd->setObjectName(QStringLiteral("Label_cmd"));
    QFont big = font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label_cmd->setFont(big);
    Label_cmd->setAlignment(Qt::AlignCenter);
    Label_cmd->setWordWrap(true);
    QPalette blue = Label_cmd->palette();
    blue.setColor(QPalette::WindowText, CommandBlue);
    Label_cmd->setPalette(blue);
    const int width = 56 * em;
    // Two lines of the large font plus half a line, fixed so that wrapped prompt text never
    // resizes the dialog.
    Label_cmd->setFixedSize(width, QFontMetrics(big).lineSpacing() * 2 + fm.height() / 2);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->addWidget(Label_cmd);

    Label_msg = new QLabel(this);
    Label_msg->setObjectName(QStringLiteral("Label_msg"));
    QFont bold = font();
    bold.setBold(true);
    Label_msg->setFont(bold);
    Label_msg->setAlignment(Qt::AlignCenter);
    Label_msg->setWordWrap(true);
    Label_msg->setMinimumWidth(width);
    // Four bold lines, fixed so that long messages with device descriptions do not change the
    // dialog's height.
    Label_msg->setFixedHeight(QFontMetrics(bold).lineSpacing() * 4 + fm.height());

    // Makes a named line edit whose accessible name is the field label and whose minimum width is
    // chars average characters.
    const auto edit = [&](const char* name, const QString& label, int chars, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        e->setAccessibleName(label);
        e->setMinimumWidth(chars * em);
        return e;
    };
    Label1 = fieldLabel(TypeLabel + QStringLiteral(":"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit_typ = edit("Edit_typ", TypeLabel, 16, true);
    Label2 = fieldLabel(SerialLabel + QStringLiteral(":"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit_SN = edit("Edit_SN", SerialLabel, 10, true);
    Label3 = fieldLabel(NameLabel + QStringLiteral(":"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit_Name = edit("Edit_Name", NameLabel, 24, false);
    Label4 = fieldLabel(SlotLabel, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    CB_nr = new QComboBox(this);
    CB_nr->setObjectName(QStringLiteral("CB_nr"));
    CB_nr->setAccessibleName(SlotLabel);
    CB_nr->setMinimumWidth(8 * em);
    Label1->setBuddy(Edit_typ);
    Label2->setBuddy(Edit_SN);
    Label3->setBuddy(Edit_Name);
    Label4->setBuddy(CB_nr);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit_typ, 0, 1);
    fields->addWidget(Label2, 0, 2);
    fields->addWidget(Edit_SN, 0, 3);
    fields->addWidget(Label3, 1, 0);
    fields->addWidget(Edit_Name, 1, 1);
    fields->addWidget(Label4, 1, 2);
    fields->addWidget(CB_nr, 1, 3);
    fields->setColumnStretch(1, 1);

    // What the chosen slot keeps from a deleted device, which the new one
    // takes over.
    Label_slot = new QLabel(this);
    Label_slot->setObjectName(QStringLiteral("Label_slot"));
    Label_slot->setAccessibleName(SlotSettingsLabel);
    Label_slot->setWordWrap(true);
    Label_slot->setMinimumWidth(width);
    Label_slot->setMinimumHeight(fm.lineSpacing() * 2);
    // Fires on clear and addItems too, so the slot text follows every refill of the list as well
    // as the user's choice.
    connect(CB_nr, &QComboBox::currentTextChanged, this, [this] { showSlotSettings(); });

    // The accessible name drops '&', the mnemonic marker, so "&Powtórz" is read as "Powtórz".
    const auto button = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setMinimumWidth(14 * em);
        return b;
    };
    BitBtn_res = button("BitBtn_res", RepeatText, QStyle::SP_BrowserReload);
    BitBtn_next = button("BitBtn_next", NextText, QStyle::SP_ArrowRight);
    BitBtn_next->setFont(bold);
    BitBtn_next->setDefault(true);
    BitBtn_ok = button("BitBtn_ok", OkText, QStyle::SP_DialogOkButton);
    BitBtn_out = button("BitBtn_out", CancelText, QStyle::SP_DialogCancelButton);
    connect(BitBtn_res, &QPushButton::clicked, this, &TFormNewDev::BitBtn_resClick);
    connect(BitBtn_next, &QPushButton::clicked, this, &TFormNewDev::BitBtn_nextClick);
    connect(BitBtn_ok, &QPushButton::clicked, this, &TFormNewDev::BitBtn_okClick);
    connect(BitBtn_out, &QPushButton::clicked, this, &TFormNewDev::BitBtn_outClick);

    // OK and Anuluj share one place; only one of them is ever shown.
    auto* buttons = new QGridLayout;
    buttons->addWidget(BitBtn_res, 0, 0);
    buttons->setColumnStretch(1, 1);
    buttons->addWidget(BitBtn_next, 0, 2);
    buttons->addWidget(BitBtn_ok, 0, 3);
    // Both buttons sit in the same cell; startOver shows Anuluj, deviceRead swaps in OK.
    buttons->addWidget(BitBtn_out, 0, 3);

    auto* col = new QVBoxLayout(this);
    col->addWidget(top);
    col->addWidget(Label_msg);
    col->addLayout(fields);
    col->addWidget(Label_slot);
    col->addSpacing(fm.height() / 2);
    col->addLayout(buttons);
    // Tab order starts at the name field and runs through the buttons before the read-only fields.
    QWidget* const order[]
        = { Edit_Name, CB_nr, BitBtn_next, BitBtn_ok, BitBtn_out, BitBtn_res, Edit_typ, Edit_SN };
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    Timer1.setInterval(ResyncPollInterval);
    connect(&Timer1, &QTimer::timeout, this, &TFormNewDev::Timer1Timer);
    BitBtn_ok->hide();
    // The size is taken while OK is hidden; OK later takes Anuluj's cell, so the size still fits.
    setFixedSize(sizeHint());
}

// Only a show the application asks for starts the wizard; a spontaneous show, such as the window
// being restored, keeps the step in progress.
void TFormNewDev::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Accept, reject and Escape all pass through here; open_ makes FormClose run once per opening.
void TFormNewDev::done(int result)
{
    if (open_)
        FormClose();
    QDialog::done(result);
}

void TFormNewDev::FormShow()
{
    open_ = true;
    step = 0;
    ManageIt();
}

// Raising run_ makes any pause in progress return false, so the interrupted step stops where it
// is.
void TFormNewDev::FormClose()
{
    open_ = false;
    ++run_;
    queued_.clear();
    Timer1.stop();
    // A transfer started meanwhile (the read offered after a new login) is
    // left alone.
    if (!context_.engine.TransferInProgress()) {
        context_.engine.ActiveCommand = ShortBytes { Cmd::None };
        context_.engine.ForceCommand(ShortBytes { Cmd::Status });
    }
}

// Sends the status frame straight through the link while the resynchronisation question is open.
void TFormNewDev::Timer1Timer()
{
    context_.engine.Link.SendFrame(ShortBytes { Cmd::Status });
}

// Restarts the engine with the listen command, so the next device transmission is reported again.
void TFormNewDev::rearm()
{
    context_.engine.RestartWith(ShortBytes { Cmd::Listen });
}

// Snapshots run_ and raises busy_ so that reports arriving during the pause are queued; e.g. run_
// 5 before and 6 after (Repeat pressed meanwhile) gives false.
bool TFormNewDev::wait(int ms)
{
    const quint64 run = run_;
    ++busy_;
    context_.engine.pause(ms);
    --busy_;
    return open_ && run == run_;
}

void TFormNewDev::setMessage(const QString& text, const QColor& colour)
{
    Label_msg->setText(text);
    paint(Label_msg, colour);
}

void TFormNewDev::setFieldsColour(const QColor& colour)
{
    paint(Edit_typ, colour);
    paint(Edit_SN, colour);
}

// A report for a closed wizard is dropped, not queued.
void TFormNewDev::Rx_NEW_DEVICE(const ShortBytes& payload)
{
    if (!open_)
        return;
    // Handling one report may wait, and the wait lets the next one in: it is
    // kept until the step in progress has finished, never handled inside it.
    queued_.append(payload);
    if (busy_ > 0)
        return;
    // Stops on close or when a pause begins; a report that arrives during a pause is taken by this
    // loop once the handled one returns.
    while (!queued_.isEmpty() && busy_ == 0 && open_)
        handleReport(queued_.takeFirst());
}

void TFormNewDev::handleReport(const ShortBytes& payload)
{
    // Byte 1 is the report type; shorter payloads carry no type and are ignored.
    if (payload.size() < 2)
        return;
    const uint8_t type = payload[1];
    if (type == Report::Registered || type == Report::OutOfSync) {
        if (payload.size() < Report::RegisteredLength)
            return;
        // Once the device is read, listening is over: a registered device
        // heard late must not start it again under the user's typing.
        if (step >= 3)
            return;
        setMessage(RegisteredText + QStringLiteral(": \n")
                + DescribeDevice(false, payload.data(), context_.memory, context_.names),
            Yellow);
        if (type == Report::Registered) {
            if (!wait(RegisteredPause))
                return;
        } else {
            // While the modal question is open, Timer1 keeps status requests going and busy_ keeps
            // new reports queued.
            const quint64 run = run_;
            Timer1.start();
            ++busy_;
            const bool yes
                = context_.host.MessageDlg(ResyncQuestion, MsgKind::Confirmation, MsgButtons::YesNo)
                == MsgAnswer::Yes;
            --busy_;
            Timer1.stop();
            const int kind = payload[2];
            const int slot = payload[3];
            // A slot the kind does not have names no device; its bit would
            // mark another kind's device or lie outside the masks.
            if (yes && slot < ControllerMemory::SlotCount(kind))
                context_.memory.SetSyncFlag(kind, slot);
            // The flag is set before this check, so an answer the user gave is kept even if the
            // wizard closed meanwhile.
            if (!open_ || run != run_)
                return;
        }
        // After a registered device listening starts again; the step stays, so the user can make
        // the new device transmit.
        rearm();
    } else if (type == Report::Heard) {
        if (payload.size() < Report::HeardLength)
            return;
        // Once read, the device stays the one Next stores.
        if (step >= 3)
            return;
        // Bytes 3 to 5 form a 24-bit serial, high byte first: bytes 0x01 0x02 0x03 give 0x010203,
        // that is 66051.
        Rx__SN = uint32_t(payload[3]) << 16 | uint32_t(payload[4]) << 8 | payload[5];
        Rx__St = payload.mid(0, Report::HeardLength);
    }
    // Called after registered reports too; with Rx__SN still 0, steps 1 and 2 do nothing.
    ManageIt();
}

// Step 0 starts over and becomes 1; steps 1 and 2 act only when a serial is pending; step 3 shows
// the read device and becomes 4, where only the buttons act.
void TFormNewDev::ManageIt()
{
    switch (step) {
    case 0:
        startOver();
        step = 1;
        break;
    case 1:
        if (Rx__SN != 0)
            heardFirst();
        break;
    case 2:
        if (Rx__SN != 0)
            heardAgain();
        break;
    case 3:
        deviceRead();
        step = 4;
        break;
    default: break;
    }
}

// Raises run_ first, so a pause of a previous step cannot continue into the fresh run, then clears
// every field and listens again.
void TFormNewDev::startOver()
{
    ++run_;
    queued_.clear();
    Label_cmd->setText(TransmitText);
    setMessage(QString(), Silver);
    setFieldsColour(Silver);
    Edit_typ->clear();
    Edit_Name->clear();
    Edit_SN->clear();
    Rx__SN = 0;
    LastSN = 0;
    lastKind_ = -1;
    Rx__St.clear();
    BitBtn_next->setEnabled(false);
    BitBtn_ok->hide();
    BitBtn_out->show();
    Edit_Name->setEnabled(false);
    CB_nr->setEnabled(false);
    CB_nr->clear();
    Label_slot->clear();
    rearm();
}

// Rx__SN is cleared only after a full pause; an interrupted pause leaves it to startOver or
// FormClose, which outranks this step.
void TFormNewDev::refuse(const QString& text)
{
    setMessage(text, Yellow);
    if (!wait(RegisteredPause))
        return;
    Rx__SN = 0;
    rearm();
}

void TFormNewDev::heardFirst()
{
    const ReportTextsResult t = ReportTexts(Rx__St, context_.names);
    if (!context_.engine.TransferInProgress())
        context_.engine.ActiveCommand = ShortBytes();
    // Keypads have no page to show or delete them, and unknown kinds no slot:
    // say so rather than call them registered.
    if (ControllerMemory::SlotCount(t.kind) == 0 || t.kind == KindKeypad) {
        refuse(SameText + QStringLiteral(": \n") + DeviceKindText(t.kind) + QStringLiteral(", ")
            + SerialLabel.toLower() + QLatin1Char(' ') + QString::number(t.serial) + QLatin1Char('\n')
            + NotEnrolledText);
        return;
    }
    // The slot is 0-based; the message shows it 1-based, e.g. slot 0 as "nr 1".
    const auto [found, slot] = context_.memory.FindSerial(t.kind, Rx__SN);
    if (found) {
        refuse(RegisteredText + QStringLiteral(": \n") + DeviceKindText(t.kind) + QStringLiteral(" nr ")
            + QString::number(slot + 1) + QLatin1Char('\n')
            + context_.names.SlotName(t.kind, slot, context_.memory.ConfigImage));
        return;
    }
    setMessage(NewText + QStringLiteral(": \n") + t.description, NewGreen);
    setFieldsColour(NewGreen);
    Edit_typ->setText(t.modelText);
    Edit_Name->setText(t.proposedName);
    Edit_SN->setText(QString::number(Rx__SN));
    // If the pause is cut short, nothing of this device is kept and step stays 1.
    if (!wait(HeardPause))
        return;
    LastSN = Rx__SN;
    lastKind_ = t.kind;
    // Clearing the serial makes step 2 wait for a fresh report instead of matching this same one.
    Rx__SN = 0;
    Label_cmd->setText(AgainText);
    setMessage(QString(), Silver);
    rearm();
    step = 2;
}

void TFormNewDev::heardAgain()
{
    const ReportTextsResult t = ReportTexts(Rx__St, context_.names);
    // One device is its kind and its serial number together.
    if (Rx__SN == LastSN && t.kind == lastKind_) {
        setMessage(SameText + QStringLiteral(": \n") + t.description, Lime);
        setFieldsColour(Lime);
        // Calls ManageIt at once, so deviceRead runs now and step becomes 4.
        step = 3;
        ManageIt();
        return;
    }
    refuse(OtherText + QLatin1Char('\n') + t.description);
}

void TFormNewDev::deviceRead()
{
    const ReportTextsResult t = ReportTexts(Rx__St, context_.names);
    CB_nr->clear();
    CB_nr->addItems(context_.memory.FreeSlots(t.kind));
    // The first free slot is preselected; with an empty list nothing is current.
    CB_nr->setCurrentIndex(CB_nr->count() > 0 ? 0 : -1);
    // Listening ends; status polling takes over.
    context_.engine.ForceCommand(ShortBytes { Cmd::Status });
    // With no free slot Next stays disabled and only Anuluj is shown, so the user can only leave
    // or press Repeat.
    if (CB_nr->count() == 0) {
        // Nothing can be stored: no button may look as if it would.
        Label_cmd->setText(NoFreeSlotTitle());
        setMessage(NoFreeSlotText(t.kind), Yellow);
        BitBtn_out->setFocus();
        return;
    }
    Label_cmd->setText(ReadText);
    BitBtn_next->setEnabled(true);
    BitBtn_next->setFocus();
    BitBtn_out->hide();
    BitBtn_ok->show();
    Edit_Name->setEnabled(true);
    CB_nr->setEnabled(true);
    showSlotSettings();
}

// Combo items are 1-based slot numbers, passed on 0-based; before step 3 or for text out of 1 to
// MaxSlotText the label is emptied.
void TFormNewDev::showSlotSettings()
{
    const int kind = ReportTexts(Rx__St, context_.names).kind;
    const uint32_t slot = ParseCount(CB_nr->currentText());
    if (step < 3 || slot < 1 || slot > MaxSlotText) {
        Label_slot->clear();
        return;
    }
    Label_slot->setText(SlotSettingsLabel + QStringLiteral(" nr %1: ").arg(slot)
        + SlotSettingsText(context_.memory, kind, int(slot) - 1));
}

// Stores the device into the slot chosen in the combo, refreshes the host, offers to save the
// names file, then starts over for the next device.
void TFormNewDev::BitBtn_nextClick()
{
    const ReportTextsResult t = ReportTexts(Rx__St, context_.names);
    const uint32_t slot = ParseCount(CB_nr->currentText());
    PlaceDevice(context_.memory, context_.names, t.kind, t.model, slot > MaxSlotText ? 0 : int(slot),
        Edit_Name->text(), t.serial);
    context_.host.Update_();
    // busy_ is raised while the save question may be open, so reports arriving then are queued,
    // not handled inside it.
    ++busy_;
    const auto confirm = [this](const QString& question) {
        return context_.host.MessageDlg(question, MsgKind::Warning, MsgButtons::YesNo) == MsgAnswer::Yes;
    };
    if (context_.names.SaveNamesFileAsked(
            DataFileCommands::NamesFilePath(context_.settings.DataFolder()), confirm)
        == NamesFileWrite::Failed)
        context_.host.MessageDlg(NamesStore::WriteFailedText(), MsgKind::Error, MsgButtons::Ok);
    --busy_;
    step = 0;
    ManageIt();
}

// Stores like Next, whose start over arms listening again; accept then closes through done, which
// puts the engine back to status polling.
void TFormNewDev::BitBtn_okClick()
{
    BitBtn_nextClick();
    accept();
}

// Back to step 0: whatever was heard is forgotten and listening begins anew.
void TFormNewDev::BitBtn_resClick()
{
    step = 0;
    ManageIt();
}

void TFormNewDev::BitBtn_outClick()
{
    reject();
}
