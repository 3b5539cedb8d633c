/*
 * Builds the "433 MHz" dialog: a scale strip, a chart box it registers as the window surface of
 * the shared RfCharts, and a bottom bar with the warning, the stop box and the close button. A
 * show that is not spontaneous unticks stop and turns RF polling on. Every close passes through
 * done, which turns polling off. Ticking stop turns polling off and adds empty columns to the
 * chart. The window's place is restored when built and saved when destroyed.
 */
#include "status/rssiwindow.h"

#include "status/chart.h"
#include "status/rfcharts.h"
#include "ui/windowplace.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace
{
const QString Caption = QStringLiteral("433 MHz");
const QString WarningText = QString::fromUtf8(
    "UWAGA: podczas, gdy wykres jest aktywny, modul nie obsluguje żadnych urządzeń bezprzewodowych !!!");
const QString StopText = QStringLiteral("Zatrzymaj");
const QString CloseText = QStringLiteral("Zamknij");
const char* const ScaleTexts[] = { "-10dBm", "-30dBm", "-50dBm", "-70dBm", "-90dBm" };
const QColor Aqua(0x00, 0xFF, 0xFF);
const QColor WarningColour(0xFF, 0x00, 0x80);
constexpr int StopColumns = 3;
} // namespace

TForm_RSSI::TForm_RSSI(RfCharts& charts, Settings& settings, QWidget* parent)
    : QDialog(parent)
    , charts_(charts)
    , settings_(settings)
{
    // FormCreate.
    setObjectName(QStringLiteral("Form_RSSI"));
    setWindowTitle(Caption);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    SetPanelColours(Panel2, Qt::black, Aqua);
    // Panel2 has no layout: it is as wide as its widest label plus 4 px, and never narrower than
    // 41 px.
    int scaleWidth = 41;
    for (size_t i = 0; i < ScaleLabels.size(); ++i) {
        auto* l = new QLabel(QString::fromLatin1(ScaleTexts[i]), Panel2);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        SetPanelColours(l, Qt::black, Aqua);
        l->adjustSize();
        scaleWidth = std::max(scaleWidth, l->width() + 4);
        ScaleLabels[i] = l;
    }
    Panel2->setFixedWidth(scaleWidth);
    // Because Panel2 has no layout, its labels are repositioned from the event filter on each
    // resize.
    Panel2->installEventFilter(this);

    PB1 = new ChartBox(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setAccessibleName(Caption);
    // From here on RfLevel draws into this box whenever the window is visible.
    charts_.windowSurface = PB1;

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(WarningText, Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette warn = Label1->palette();
    warn.setColor(QPalette::WindowText, WarningColour);
    Label1->setPalette(warn);
    CB_stop = new QCheckBox(StopText, Panel1);
    CB_stop->setObjectName(QStringLiteral("CB_stop"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), CloseText, Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    connect(CB_stop, &QCheckBox::clicked, this, [this] { CB_stopClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->addWidget(Label1, 1);
    bottom->addWidget(CB_stop);
    bottom->addWidget(BitBtn1);

    auto* chartRow = new QHBoxLayout;
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->setSpacing(0);
    chartRow->addWidget(Panel2);
    chartRow->addWidget(PB1, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(chartRow, 1);
    column->addWidget(Panel1);

    const QFontMetrics fm(font());
    // The width is at least 640 px, or half the warning's width plus 300 px, so the wrapped
    // warning fits in about two lines beside the buttons.
    resize(std::max(640, fm.horizontalAdvance(WarningText) / 2 + 300), 420);
    PlaceWindow(*this, settings_);
}

TForm_RSSI::~TForm_RSSI()
{
    // FormDestroy.
    SaveWindowPlace(*this, settings_);
}

void TForm_RSSI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restore after minimizing.
    // Only the show made by the program resets the stop box and restarts polling.
    if (!event->spontaneous())
        FormShow();
}

void TForm_RSSI::FormShow()
{
    CB_stop->setChecked(false);
    charts_.setRssi(true);
}

void TForm_RSSI::FormClose()
{
    charts_.setRssi(false);
}

void TForm_RSSI::done(int result)
{
    FormClose();
    // QDialog routes accept, reject (Escape) and closing the frame through done, so polling is
    // turned off whichever way the window closes.
    QDialog::done(result);
}

void TForm_RSSI::CB_stopClick()
{
    // A ticked stop box means polling is off, and an unticked box means it is on.
    charts_.setRssi(!CB_stop->isChecked());
    if (CB_stop->isChecked())
        for (int i = 0; i < StopColumns; ++i)
            PB1->column(charts_.state, {}, 1);
}

void TForm_RSSI::BitBtn1Click()
{
    close();
}

void TForm_RSSI::Panel2Resize()
{
    // Near the heights at which 900, 700, 500, 300 and 100 are plotted.
    const int a = Panel2->height() / 11;
    for (size_t i = 0; i < ScaleLabels.size(); ++i) {
        QLabel* l = ScaleLabels[i];
        l->move(2, int(2 * i + 1) * a - l->height() / 2);
    }
}

bool TForm_RSSI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel2 && event->type() == QEvent::Resize)
        Panel2Resize();
    // The filter only watches for the event and never consumes it.
    return QDialog::eventFilter(watched, event);
}
