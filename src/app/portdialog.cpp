/*
 * A dialog for choosing the port that TComm64 opens: the name is picked from a list or typed,
 * checked, and only a usable name is passed on to the port. Each time the dialog is shown,
 * FormShow refills the list from the portNames_ callback and reads the port's current name and
 * line settings back into the controls. Typing shows any problem at once but changes nothing;
 * choosing from the list, pressing Return or leaving the field goes through CCB1Change, which
 * applies the name. The line-setting controls send each click straight to the port, but they sit
 * hidden and disabled.
 */
#include "app/portdialog.h"

#include "link/comm64.h"
#include "link/netportname.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>

namespace
{
const QString NetworkExample = QStringLiteral("rfc2217://HOST:PORT");
const QString NetworkHelp = QString::fromUtf8(
    "Sterownik za serwerem portu szeregowego: wpisz socket://HOST:PORT (surowe bajty) "
    "albo rfc2217://HOST:PORT (Telnet z RFC 2217), np. rfc2217://192.168.1.20:4001 "
    "lub rfc2217://[fd00::20]:4001.\n"
    "Hasło serwisowe biegnie łączem jawnym tekstem: do odległego obiektu łącz się tylko przez VPN "
    "albo tunel SSH (ssh -L 4001:serwer:4001 obiekt, a potem socket://localhost:4001).");
} // namespace

TFormComm::TFormComm(TComm64& comm, std::function<QStringList()> portNames, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , comm_(comm)
    , portNames_(std::move(portNames))
{
    setObjectName(QStringLiteral("FormComm"));
    setWindowTitle(QStringLiteral("Port RS-232"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);

    GroupBox4 = new QGroupBox(this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    Label3 = new QLabel(QStringLiteral("Port RS-232:"), GroupBox4);
    Label3->setObjectName(QStringLiteral("Label3"));
    CCB1 = new QComboBox(GroupBox4);
    CCB1->setObjectName(QStringLiteral("CCB1"));
    CCB1->setMinimumWidth(150);
    // A serial device server's address is typed; so, outside Windows, are
    // paths that no list can foresee (adapters, pseudo-terminals).
    CCB1->setEditable(true);
    // Typed names are not added to the list, so the list holds only what portNames_ returned and
    // FormShow's findText matches only those entries.
    CCB1->setInsertPolicy(QComboBox::NoInsert);
    CCB1->lineEdit()->setPlaceholderText(NetworkExample);
    CCB1->setAccessibleName(QStringLiteral("Port RS-232"));
    CCB1->setToolTip(NetworkHelp);
    Label3->setBuddy(CCB1);
    auto* column = new QVBoxLayout(GroupBox4);
    auto* row = new QHBoxLayout;
    row->addWidget(Label3);
    row->addWidget(CCB1, 1);
    column->addLayout(row);
    LabelAddress = new QLabel(GroupBox4);
    LabelAddress->setObjectName(QStringLiteral("LabelAddress"));
    LabelAddress->setAccessibleName(QString::fromUtf8("Błąd adresu"));
    LabelAddress->setWordWrap(true);
    LabelAddress->setStyleSheet(QStringLiteral("color: #C00000"));
    LabelAddress->setVisible(false);
    column->addWidget(LabelAddress);
    LabelNetwork = new QLabel(NetworkHelp, GroupBox4);
    LabelNetwork->setObjectName(QStringLiteral("LabelNetwork"));
    LabelNetwork->setAccessibleName(QString::fromUtf8("Port sieciowy"));
    LabelNetwork->setWordWrap(true);
    LabelNetwork->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(LabelNetwork);
    lay->addWidget(GroupBox4);
    // textActivated fires when an entry is chosen or Return is pressed, and it applies the name.
    // textEdited only updates the error label while typing. editingFinished applies the trimmed
    // text when focus leaves the field.
    connect(CCB1, &QComboBox::textActivated, this, &TFormComm::CCB1Change);
    connect(CCB1->lineEdit(), &QLineEdit::textEdited, this, &TFormComm::showTypedProblem);
    connect(CCB1->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { CCB1Change(CCB1->currentText().trimmed()); });

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* bottom = new QHBoxLayout(panel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("O&K"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    // OK only closes the dialog: a usable name has already reached the port through CCB1Change.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(Button1);
    lay->addWidget(panel);

    // The line settings stay fixed (4800 8N1): their controls exist, disabled
    // and out of sight.
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("LineSettings"));
    hidden->setVisible(false);
    hidden->setEnabled(false);
    auto* hl = new QHBoxLayout(hidden);
    // Each button's id is its index in the list, and the lambdas below cast that id directly to
    // the port's enum.
    RadioGroup2 = radioGroup("RadioGroup2", QStringLiteral("Baud Rate"),
        { "110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400",
            "460800", "921600" },
        baud_);
    RadioGroup3
        = radioGroup("RadioGroup3", QStringLiteral("Data Size"), { "6 bits", "7 bits", "8 bits" }, dataBits_);
    RadioGroup4 = radioGroup(
        "RadioGroup4", QStringLiteral("Stop Bits"), { "1 Stop Bit", "1.5 ", "2 Stop Bits" }, stopBits_);
    RadioGroup5 = radioGroup(
        "RadioGroup5", QStringLiteral("Parity"), { "None", "Odd", "Even", "Mark", "Space" }, parity_);
    CheckBoxDTR = new QCheckBox(QStringLiteral("DTR signal"), hidden);
    CheckBoxDTR->setObjectName(QStringLiteral("CheckBoxDTR"));
    CheckBoxRTS = new QCheckBox(QStringLiteral("RTS signal"), hidden);
    CheckBoxRTS->setObjectName(QStringLiteral("CheckBoxRTS"));
    for (QWidget* w : { static_cast<QWidget*>(RadioGroup2), static_cast<QWidget*>(RadioGroup3),
             static_cast<QWidget*>(RadioGroup4), static_cast<QWidget*>(RadioGroup5),
             static_cast<QWidget*>(CheckBoxDTR), static_cast<QWidget*>(CheckBoxRTS) }) {
        w->setParent(hidden);
        hl->addWidget(w);
    }
    connect(baud_, &QButtonGroup::idClicked, this, [this](int id) { comm_.setBaudRate(TBaudRate(id)); });
    // The data size list starts at 6 bits, so id 0 maps to da6 and id 2 ("8 bits") maps to da6 +
    // 2. FormShow subtracts da6 to go back the other way.
    connect(dataBits_, &QButtonGroup::idClicked, this,
        [this](int id) { comm_.setDatabits(TDatabits(id + int(da6))); });
    connect(stopBits_, &QButtonGroup::idClicked, this, [this](int id) { comm_.setStopbits(TStopbits(id)); });
    connect(parity_, &QButtonGroup::idClicked, this, [this](int id) { comm_.setParity(TParity(id)); });
    connect(CheckBoxDTR, &QCheckBox::clicked, this, [this](bool on) { comm_.DTR(on ? 1 : 0); });
    connect(CheckBoxRTS, &QCheckBox::clicked, this, [this](bool on) { comm_.RTS(on ? 1 : 0); });
    // The designed size, or what a larger font needs.
    setFixedSize(QSize(267, 101).expandedTo(sizeHint()));
}

QGroupBox* TFormComm::radioGroup(
    const char* name, const QString& title, const QStringList& items, QButtonGroup*& buttons)
{
    auto* g = new QGroupBox(title, this);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(g);
    // The group is parented to the box, and its ids run 0..n-1 in list order.
    buttons = new QButtonGroup(g);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], g);
        buttons->addButton(b, i);
        l->addWidget(b);
    }
    return g;
}

void TFormComm::FormShow()
{
    CCB1->clear();
    CCB1->addItems(portNames_());
    // When the stored name is not in the list, for example a typed network address, findText gives
    // -1 and clears the selection. The next line then puts the name into the edit field so it is
    // still shown.
    CCB1->setCurrentIndex(CCB1->findText(comm_.DeviceName()));
    if (CCB1->currentIndex() < 0)
        CCB1->setEditText(comm_.DeviceName());
    // Hides an error left over from the last time the dialog was open.
    LabelAddress->setVisible(false);
    // button() gives null for an id that has no button, so an enum value outside the list leaves
    // every button unchecked.
    if (auto* b = baud_->button(int(comm_.BaudRate())))
        b->setChecked(true);
    // A value below da6 gives a negative index, and then no button is checked.
    const int dataItem = int(comm_.Databits()) - int(da6);
    if (dataItem >= 0)
        if (auto* b = dataBits_->button(dataItem))
            b->setChecked(true);
    if (auto* b = stopBits_->button(int(comm_.Stopbits())))
        b->setChecked(true);
    if (auto* b = parity_->button(int(comm_.Parity())))
        b->setChecked(true);
}

// Returns an empty string when the name can be used, else the message to show. Network names must
// parse, and the parser's reason goes into the message. On Windows, other names must be in the
// list or match COM plus one or two digits, ignoring case. So "com7" passes, but "COM123" passes
// only if it is listed.
QString TFormComm::TypedNameProblem(const QString& text) const
{
    if (text.isEmpty())
        return QString::fromUtf8("Wybierz port albo wpisz adres.");
    QString why;
    if (IsNetworkPortName(text)) {
        if (!ParseNetPortName(text, &why))
            return QString::fromUtf8("Adres portu sieciowego: %1.").arg(why);
        return QString();
    }
    // Outside Windows any path may be a port: the opening says what is wrong with it.
    static const QRegularExpression com(
        QStringLiteral("^COM[0-9]{1,2}$"), QRegularExpression::CaseInsensitiveOption);
    // QSysInfo reports "windows" as the product type on Windows, so on any other system a
    // non-network name is always accepted.
    if (QSysInfo::productType() != QLatin1String("windows") || CCB1->findText(text) >= 0
        || com.match(text).hasMatch())
        return QString();
    return QString::fromUtf8("Nieznany port. Wybierz port z listy albo wpisz adres socket://HOST:PORT "
                             "lub rfc2217://HOST:PORT.");
}

void TFormComm::showTypedProblem(const QString& text)
{
    // Trimmed so that stray spaces around a typed name do not cause a false error.
    const QString problem = TypedNameProblem(text.trimmed());
    LabelAddress->setText(problem);
    LabelAddress->setVisible(!problem.isEmpty());
}

void TFormComm::CCB1Change(const QString& text)
{
    // The label is updated first, so a rejected name shows why while the port keeps its previous
    // name.
    showTypedProblem(text);
    // A name that cannot be used leaves the port as it was.
    if (TypedNameProblem(text).isEmpty())
        comm_.setDeviceName(text);
}

void TFormComm::showEvent(QShowEvent* e)
{
    // Refilled before Qt shows the dialog, so the list shows the ports present at each opening.
    FormShow();
    QDialog::showEvent(e);
}
