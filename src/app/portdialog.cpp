#include "app/portdialog.h"

#include "link/comm64.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QVBoxLayout>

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
    auto* row = new QHBoxLayout(GroupBox4);
    Label3 = new QLabel(QStringLiteral("Port RS-232:"), GroupBox4);
    Label3->setObjectName(QStringLiteral("Label3"));
    CCB1 = new QComboBox(GroupBox4);
    CCB1->setObjectName(QStringLiteral("CCB1"));
    CCB1->setMinimumWidth(150);
    // Outside Windows, ports have paths that no list can foresee (adapters,
    // pseudo-terminals): a typed path is accepted too.
    const bool typedPaths = QSysInfo::productType() != QLatin1String("windows");
    CCB1->setEditable(typedPaths);
    CCB1->setInsertPolicy(QComboBox::NoInsert);
    Label3->setBuddy(CCB1);
    Label3->setBuddy(CCB1);
    row->addWidget(Label3);
    row->addWidget(CCB1, 1);
    lay->addWidget(GroupBox4);
    connect(CCB1, &QComboBox::textActivated, this, &TFormComm::CCB1Change);
    if (typedPaths)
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
    CCB1->setCurrentIndex(CCB1->findText(comm_.DeviceName()));
    if (CCB1->isEditable() && CCB1->currentIndex() < 0)
        CCB1->setEditText(comm_.DeviceName());
    if (auto* b = baud_->button(int(comm_.BaudRate())))
        b->setChecked(true);
    const int dataItem = int(comm_.Databits()) - int(da6);
    if (dataItem >= 0)
        if (auto* b = dataBits_->button(dataItem))
            b->setChecked(true);
    if (auto* b = stopBits_->button(int(comm_.Stopbits())))
        b->setChecked(true);
    if (auto* b = parity_->button(int(comm_.Parity())))
        b->setChecked(true);
}

void TFormComm::CCB1Change(const QString& text)
{
    if (!text.isEmpty())
        comm_.setDeviceName(text);
}

void TFormComm::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}
