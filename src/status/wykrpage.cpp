/*
 * Builds the diagnostics chart page and turns each chart reply into one column of the chart.
 * Wykres reads the reply twice: the bytes from the length byte on become a hex line in Label3, and
 * ChartReplyValues gives the values listed in CLB_w. Ticked entries are assigned to channels A
 * onward in list order, each scaled by the spin box under its letter, and drawn through PB1 with
 * charts_.state. Afterwards the engine's active command is cleared and a pause of SpinEdit2
 * milliseconds is requested. The scale and pause boxes are loaded from the settings on
 * construction and saved on destruction.
 */
#include "status/wykrpage.h"

#include "config/settings.h"
#include "config/textutil.h"
#include "link/frame.h"
#include "protocol/commandengine.h"
#include "protocol/levels.h"
#include "status/chart.h"
#include "status/rfcharts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace
{
const QString PageCaption = QStringLiteral("TS_wykr");
// The caption is a code; a listener hears what the page shows.
const QString SpokenCaption = QString::fromUtf8("Wykres kanałów diagnostycznych");
const QString ChannelListName = QString::fromUtf8("Kanały wykresu");
const QString DiagnosticsText = QStringLiteral("DIAGNOSTICS");
const QString RssiText = QStringLiteral("RSSI");
const QString PercentText = QStringLiteral("%");
const QString MsText = QStringLiteral("ms");
const QString ScaleDefault = QStringLiteral("100");
const QString PauseDefault = QStringLiteral("5");
// Per-channel scale in percent, as the "%" label beside the boxes shows; the pause box below is in
// milliseconds and steps by 5.
constexpr int ScaleMin = 1;
constexpr int ScaleMax = 10000;
constexpr int PauseMin = 5;
constexpr int PauseMax = 16383;
constexpr int PauseStep = 5;
constexpr uint16_t AllChannels = 0xFFFF;
// Index of the reply's length byte; Wykres dumps the reply from here on.
constexpr int LengthByte = 2;

QString scaleName(int i)
{
    return QStringLiteral("dse%1").arg(i);
}
const QString PauseName = QStringLiteral("ddel");

QChar letter(int channel)
{
    // Channel 0 gives 'A' and channel 9 gives 'J'.
    return QChar(u'A' + channel);
}

QSpinBox* spin(const QString& name, int min, int max, int step, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setSingleStep(step);
    return s;
}

// A stored text as the box's value: an empty text gives the default.
void setFromText(QSpinBox* box, const QString& stored, const QString& fallback)
{
    const QString t = stored.isEmpty() ? fallback : stored;
    // A parsed count above the box's maximum is cut to it, and setValue raises anything below the
    // minimum to it, so a count of 0 in the pause box becomes 5.
    box->setValue(int(std::min<uint32_t>(ParseCount(t), uint32_t(box->maximum()))));
}
} // namespace

WykrPage::WykrPage(const PageContext& context, RfCharts& charts, QWidget* parent)
    : Page(parent)
    , context_(context)
    , charts_(charts)
{
    setObjectName(PageCaption);
    setWindowTitle(PageCaption);
    setAccessibleName(SpokenCaption);

    CLB_w = new QListWidget(this);
    CLB_w->setObjectName(QStringLiteral("CLB_w"));
    CLB_w->setAccessibleName(ChannelListName);
    // Room for two "L00 -" entry texts plus 40 pixels.
    CLB_w->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("L00 -")) * 2 + 40);
    PB1 = new ChartBox(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setAccessibleName(SpokenCaption);
    // Handed to charts_, which keeps the chart surface; CB_RSSI is handed over the same way below.
    charts_.pageSurface = PB1;

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Panel3"));
    SetPanelColours(strip, Qt::black, Qt::white);
    auto* grid = new QGridLayout(strip);
    for (int i = 0; i < 10; ++i) {
        auto* l = new QLabel(QString(letter(i)), strip);
        l->setObjectName(i == 0 ? QStringLiteral("Label4a") : QStringLiteral("Label%1").arg(i + 4));
        SetPanelColours(l, Qt::black, RgbColor(ChannelColors[size_t(i)]));
        l->setAlignment(Qt::AlignCenter);
        ChannelLabels[size_t(i)] = l;
        diagSE[size_t(i)] = spin(QStringLiteral("SpinEdit%1").arg(i + 3), ScaleMin, ScaleMax, 1, strip);
        diagSE[size_t(i)]->setAccessibleName(l->text());
        l->setBuddy(diagSE[size_t(i)]);
        grid->addWidget(l, 0, i);
        grid->addWidget(diagSE[size_t(i)], 1, i);
    }
    auto* percent = new QLabel(PercentText, strip);
    grid->addWidget(percent, 1, 10);
    SpinEdit2 = spin(QStringLiteral("SpinEdit2"), PauseMin, PauseMax, PauseStep, strip);
    SpinEdit2->setAccessibleName(MsText);
    grid->addWidget(SpinEdit2, 1, 11);
    auto* ms = new QLabel(MsText, strip);
    ms->setBuddy(SpinEdit2);
    grid->addWidget(ms, 1, 12);
    CheckBox11 = new QCheckBox(DiagnosticsText, strip);
    CheckBox11->setObjectName(QStringLiteral("CheckBox11"));
    CB_RSSI = new QCheckBox(RssiText, strip);
    CB_RSSI->setObjectName(QStringLiteral("CB_RSSI"));
    // Captions readable on the black strip, which shows through.
    for (QCheckBox* c : { CheckBox11, CB_RSSI }) {
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        c->setPalette(p);
    }
    grid->addWidget(CheckBox11, 1, 13);
    grid->addWidget(CB_RSSI, 1, 14);
    grid->setColumnStretch(15, 1);
    charts_.rssiBox = CB_RSSI;
    // Whoever ticks them (the user, the "433 MHz" window, the test page's
    // twin of "DIAGNOSTICS"), the poll follows.
    connect(CheckBox11, &QCheckBox::toggled, this, [this] { CheckBox11Click(); });
    connect(CB_RSSI, &QCheckBox::toggled, this, [this](bool on) { context_.engine.CB_RSSI = on; });

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label3->setMinimumWidth(1);

    auto* top = new QHBoxLayout;
    top->addWidget(CLB_w);
    top->addWidget(PB1, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addWidget(strip);
    column->addWidget(Label3);

    // Runs only once every box exists, since readSettings writes into them.
    readSettings();
}

WykrPage::~WykrPage()
{
    // Saved as the boxes' texts, which readSettings parses back.
    writeSettings();
}

void WykrPage::readSettings()
{
    for (int i = 0; i < 10; ++i)
        setFromText(
            diagSE[size_t(i)], context_.settings.ReadSetting(Settings::Key(), scaleName(i)), ScaleDefault);
    setFromText(SpinEdit2, context_.settings.ReadSetting(Settings::Key(), PauseName), PauseDefault);
}

void WykrPage::writeSettings()
{
    for (int i = 0; i < 10; ++i)
        context_.settings.WriteSetting(Settings::Key(), scaleName(i), diagSE[size_t(i)]->text());
    context_.settings.WriteSetting(Settings::Key(), PauseName, SpinEdit2->text());
}

void WykrPage::refresh()
{
    // setChecked emits toggled only when the state changes; the handlers then write the same value
    // back into the engine.
    CB_RSSI->setChecked(context_.engine.CB_RSSI);
    CheckBox11->setChecked(context_.engine.CB_DIAGNOSTICS);
}

void WykrPage::CheckBox11Click()
{
    context_.engine.CB_DIAGNOSTICS = CheckBox11->isChecked();
}

void WykrPage::Wykres(const ShortBytes& frame)
{
    // 1. The reply from its length byte on.
    QString line;
    if (frame.size() > LengthByte) {
        // One less than the length byte, kept within the frame. For a 10-byte frame with 6 there,
        // bytes 2..6 are dumped; a length byte of 0 gives an empty dump, and one of 50 is cut to 8
        // bytes.
        const int count = std::clamp(int(frame[LengthByte]) - 1, 0, frame.size() - LengthByte);
        line = HexDump(frame.mid(LengthByte, count)) + QString(8, QLatin1Char(' '));
    }
    // 2. One list entry per value.
    const std::vector<uint16_t> values = ChartReplyValues(frame);
    const int n = int(values.size());
    // The list is rebuilt only when the number of values changes, and a rebuild unticks every
    // entry.
    if (CLB_w->count() != n) {
        CLB_w->clear();
        for (int i = 0; i < n; ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("L%1").arg(i + 1), CLB_w);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // 3.-4. The ticked entries become the channels A..J in their order.
    std::array<uint16_t, ChannelCount> channels {};
    int j = 0;
    for (int i = 0; i < n; ++i) {
        QListWidgetItem* item = CLB_w->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // Example: with entries 1 and 3 ticked, they show "L1 A" and "L3 B", channels A and B take
        // values[0] and values[2] scaled by the first two boxes, and Label3 ends " A: v0 B: v2".
        if (j < ChannelCount) {
            const QChar l = letter(j);
            item->setText(QStringLiteral("L%1 %2").arg(i + 1).arg(l));
            channels[size_t(j)] = ScaledChannel(values[size_t(i)], diagSE[size_t(j)]->value());
            line += QStringLiteral(" %1: %2").arg(l).arg(values[size_t(i)]);
        } else {
            // Ticked entries past the last channel show "-" and are not drawn; j still counts
            // them.
            item->setText(QStringLiteral("L%1 -").arg(i + 1));
        }
        ++j;
    }
    Label3->setText(line);
    // 5. Every trace is drawn, unticked ones at 0.
    PB1->column(charts_.state, channels, AllChannels);
    // 6. The exchange is over; the controller gets its pause.
    context_.engine.ActiveCommand = ShortBytes { Cmd::None };
    // The pause in milliseconds comes from SpinEdit2, whose range keeps it at 5 or more.
    context_.engine.pause(std::abs(SpinEdit2->value()));
}
