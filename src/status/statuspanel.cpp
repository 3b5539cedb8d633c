/*
 * Builds the status strip of group boxes, labels and lamps, and decodes each status reply into
 * them. STATupdate sends an empty frame to notConnected, or parses a StatusReply and hands it to
 * apply. apply writes the identity, the shared LiveStatus fields, the lamp colours and the texts,
 * plays alert sounds, and keeps the reply in last_ so texts are rebuilt only when their field
 * changes. A siren lamp opens PopupMenu3 with its tag in popupTag, and the menu handlers turn that
 * tag and the item's code into commands queued through the host. tm holds per-siren countdowns
 * that apply starts and countDownSirens decrements.
 */
#include "status/statuspanel.h"

#include "config/controllermemory.h"
#include "config/textutil.h"
#include "link/frame.h"
#include "status/lamp.h"
#include "status/statuspanelhost.h"
#include "words/statustexts.h"
#include "words/texts.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace
{
const QColor Gray(0x80, 0x80, 0x80);
const QColor Green(0x00, 0x80, 0x00);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Orange(0xFF, 0x80, 0x00);
const QColor Navy(0x00, 0x3C, 0x7F);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor Lime(0x00, 0xFF, 0x00);
const QColor Silver(0xC0, 0xC0, 0xC0);

const QString Connected = QString::fromUtf8("Połączono");

QGroupBox* group(const char* name, const QString& title, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

StatusPanel::StatusPanel(StatusPanelHost& host, ControllerIdentity& identity, ControllerMemory& memory,
    const NamesStore& names, LiveStatus& live, QWidget* parent)
    : QWidget(parent)
    , host_(host)
    , identity_(identity)
    , memory_(memory)
    , names_(names)
    , live_(live)
{
    setObjectName(QStringLiteral("Panel13"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Silver);
    setPalette(pal);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* top = new QHBoxLayout;
    rows->addLayout(top);

    GB_conn = group("GB_conn", QStringLiteral("Kontroler"), this);
    auto* connLay = new QVBoxLayout(GB_conn);
    connLay->setSpacing(0);
    LabelSN = label("LabelSN", QStringLiteral("SN: ---"), GB_conn);
    LabelVer = label("LabelVer", QStringLiteral("KVR: ----"), GB_conn);
    Label_conn = label("Label_conn", QString(), GB_conn);
    connLay->addWidget(LabelSN);
    connLay->addWidget(LabelVer);
    connLay->addWidget(Label_conn);
    GB_conn->setMinimumWidth(190);
    top->addWidget(GB_conn);

    GB_stan = group("GB_stan", QStringLiteral("Stan"), this);
    auto* stanLay = new QVBoxLayout(GB_stan);
    stanLay->setSpacing(0);
    Label_zas = label("Label_zas", QStringLiteral("Zaslianie: __,_V"), GB_stan);
    Label14 = label("Label14", QStringLiteral("TMP: OK"), GB_stan);
    stanLay->addWidget(Label_zas);
    stanLay->addWidget(Label14);
    stanLay->addStretch(1);
    GB_stan->setMinimumWidth(140);
    top->addWidget(GB_stan);

    GB_INS = group("GB_INS", QString::fromUtf8("Wejścia"), this);
    auto* insLay = new QHBoxLayout(GB_INS);
    We_1 = new IndicatorLamp(QStringLiteral("We_1"), GB_INS);
    We_2 = new IndicatorLamp(QStringLiteral("We_2"), GB_INS);
    We_1->setCaption(QStringLiteral("IN1"));
    We_2->setCaption(QStringLiteral("IN2"));
    insLay->addWidget(We_1);
    insLay->addWidget(We_2);
    top->addWidget(GB_INS);

    GB_sygn = group("GB_sygn", QStringLiteral("Sygnalizatory"), this);
    auto* sygLay = new QHBoxLayout(GB_sygn);
    // The low nibble of each tag is one siren's bit (1, 2, 4, 8). The handlers use it to find the
    // siren's position and send the whole tag as the selector.
    const int tags[4] = { 0xA1, 0xA2, 0xA4, 0xA8 };
    for (int i = 0; i < 4; ++i) {
        auto* s = new IndicatorLamp(QStringLiteral("S_%1").arg(i + 1), GB_sygn);
        s->setCaption(QString::number(i + 1));
        s->setTag(tags[i]);
        s->setMinimumWidth(34);
        // With a focus policy the lamp also answers Space, Enter and the menu key, so pressed can
        // arrive with a null event.
        s->setFocusPolicy(Qt::StrongFocus);
        connect(s, &IndicatorLamp::pressed, this, [this, s](QMouseEvent* e) {
            popupTag = s->tag();
            PopupMenu3->setProperty("tag", popupTag);
            // Without a mouse event, the menu opens at the lamp's centre.
            PopupMenu3->popup(e ? e->globalPosition().toPoint() : s->mapToGlobal(s->rect().center()));
        });
        connect(s, &IndicatorLamp::entered, s, [s] { s->setBold(true); });
        connect(s, &IndicatorLamp::left, s, [s] { s->setBold(false); });
        sygLay->addWidget(s);
        S_n[size_t(i)] = s;
    }
    top->addWidget(GB_sygn);
    top->addStretch(1);

    GB_outs = group("GB_outs", QString::fromUtf8("Wyjścia"), this);
    auto* outLay = new QHBoxLayout(GB_outs);
    for (int i = 0; i < 8; ++i) {
        auto* w = new IndicatorLamp(QStringLiteral("Wy_%1").arg(i + 1), GB_outs);
        w->setCaption(QStringLiteral("OUT%1").arg(i + 1));
        w->setMinimumWidth(52);
        outLay->addWidget(w);
        outs[size_t(i)] = w;
    }
    outLay->addSpacing(12);
    Wy_FTR = new IndicatorLamp(QStringLiteral("Wy_FTR"), GB_outs);
    Wy_FTB = new IndicatorLamp(QStringLiteral("Wy_FTB"), GB_outs);
    Wy_TMP = new IndicatorLamp(QStringLiteral("Wy_TMP"), GB_outs);
    Wy_FTR->setCaption(QStringLiteral("FTR (NO)"));
    Wy_FTB->setCaption(QStringLiteral("FTB (NO)"));
    Wy_TMP->setCaption(QStringLiteral("TMP (NO)"));
    for (auto* w : { Wy_FTR, Wy_FTB, Wy_TMP }) {
        w->setMinimumWidth(70);
        outLay->addWidget(w);
    }
    outLay->addStretch(1);
    rows->addWidget(GB_outs);

    buildSirenMenu();
}

void StatusPanel::buildSirenMenu()
{
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // Each action stores its item tag as data, -1 for items that send no code. The handlers
    // capture their own code and do not read the data.
    auto add = [this](const char* name, const QString& text, int itemTag, auto handler) {
        QAction* a = PopupMenu3->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setData(itemTag);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    add("N0wy1", QString::fromUtf8("Wyłącz"), 0, [this] { N0wy1Click(0); });
    add("Sygnza1", QString::fromUtf8("Sygn. załącz. czuwania"), -1, [this] { Sygnza1Click(); });
    add("Sygnwyczuwania1", QString::fromUtf8("Sygn. wyłącz. czuwania"), -1,
        [this] { Sygnwyczuwania1Click(); });
    for (int code = 2; code <= 6; ++code)
        add("", InputSignallingText(code), code, [this, code] { N0wy1Click(code); });
    for (int code = 2; code <= 6; ++code)
        add("", InputSignallingText(code) + QStringLiteral(" + opt."), code + 8,
            [this, code] { N0wy1Click(code + 8); });
    PopupMenu3->addSeparator();
    add("Konfiguruj1", QString::fromUtf8("Powtórz konfigurację"), -1, [this] { Konfiguruj1Click(); });
}

namespace
{
// Position k of the siren bit m = 1 << k; -1 when m is not one siren's bit.
int sirenPosition(int m)
{
    // Only a single set bit among the low four maps to a position. Mixed values such as 3 or 0
    // give -1, and the handlers then send nothing.
    switch (m) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}
} // namespace

void StatusPanel::queueSirenValue(uint8_t selector, uint16_t value)
{
    // Command 0D carries the selector and then the 16-bit value, high byte first.
    host_.queueSirenCommand({ 0x0D, selector, uint8_t(value >> 8), uint8_t(value & 0xFF) });
}

void StatusPanel::N0wy1Click(int itemTag)
{
    const int t = popupTag;
    const int k = sirenPosition(t & 0x0F);
    if ((t & 0x1F) == 0 || k < 0)
        return;
    // Each siren owns one nibble of the value. For tag 0xA4 (k = 2), item code 3 gives 0x0300 and
    // the frame 0D A4 03 00. Code 11 gives 0x0B00.
    queueSirenValue(uint8_t(t), uint16_t(itemTag << (4 * k)));
}

void StatusPanel::Sygnza1Click()
{
    const int k = sirenPosition(popupTag & 0x0F);
    if (k < 0)
        return;
    // The selector's high nibble is forced to F. For tag 0xA2, k = 1 gives selector 0xF2 and value
    // 0x00C0.
    queueSirenValue(uint8_t(popupTag | 0xF0), uint16_t(0x000C << (4 * k)));
}

void StatusPanel::Sygnwyczuwania1Click()
{
    const int k = sirenPosition(popupTag & 0x0F);
    if (k < 0)
        return;
    // This is the same as the arming signal, with code 0x0D in the siren's nibble. For tag 0xA8
    // the value is 0xD000.
    queueSirenValue(uint8_t(popupTag | 0xF0), uint16_t(0x000D << (4 * k)));
}

void StatusPanel::Konfiguruj1Click()
{
    const int m = popupTag & 0x0F;
    if (sirenPosition(m) < 0)
        return;
    // Command 0C takes the bare siren bit rather than the whole tag, followed by one zero byte.
    host_.queueSirenCommand({ 0x0C, uint8_t(m), 0x00 });
}

void StatusPanel::setConnFont(bool connected)
{
    QFont f = GB_conn->font();
    f.setBold(connected);
    GB_conn->setFont(f);
    const QColor c = connected ? Navy : QColor(Qt::black);
    for (QLabel* l : { LabelSN, LabelVer, Label_conn }) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

void StatusPanel::STATupdate(const ShortBytes& frame)
{
    if (frame.isEmpty()) {
        // An empty frame stands for the not-connected state and is never parsed.
        notConnected();
        return;
    }
    // A reply shorter than its layout is ignored rather than decoded from
    // whatever the receive buffer held before.
    if (const std::optional<StatusReply> reply = StatusReply::fromFrame(frame))
        apply(*reply);
}

void StatusPanel::notConnected()
{
    // Dropping the last reply makes the next reply rewrite every text, because each change test
    // sees no previous reply.
    last_.reset();
    host_.linkDown();
    Label_conn->setText(CapitalizeFirst(QString::fromUtf8("brak połączenia")));
    // A serial left from an earlier connection stays on view with its version. A zero serial shows
    // the dashes.
    if (identity_.serial != 0) {
        LabelSN->setText(QStringLiteral("SN:  %1").arg(identity_.serial));
        LabelVer->setText(QStringLiteral("KVR: v") + QString::fromLatin1(identity_.versionText));
    } else {
        LabelSN->setText(QStringLiteral("SN: ---"));
        LabelVer->setText(QStringLiteral("KVR: ----"));
    }
    for (auto* w : outs)
        w->setFill(Gray);
    for (auto* w : { We_1, We_2, Wy_TMP, Wy_FTB, Wy_FTR })
        w->setFill(Gray);
    for (auto* w : S_n)
        w->setFill(Gray);
    setConnFont(false);
    // Clearing the countdowns keeps a siren from turning red again on reconnect.
    tm = {};
}

// Replies come several times a second and mostly repeat the one before:
// texts, hints and fonts are built and assigned only for what changed.
void StatusPanel::apply(const StatusReply& r)
{
    const StatusReply* prev = last_ ? &*last_ : nullptr;

    // 1. Identity.
    identity_.serial = r.serial;
    // The serial goes into identity on every reply, but the label is set only when it changes.
    if (!prev || prev->serial != r.serial)
        LabelSN->setText(QStringLiteral("SN:  %1").arg(r.serial));

    // 2.-3. Version text and the supported range.
    const QByteArray version = r.versionText();
    // For an unsupported version nothing further is shown. last_ is cleared, so the next supported
    // reply redraws everything. The port is closed only if it is still open.
    if (!r.supported()) {
        last_.reset();
        if (host_.portOpen())
            host_.closePortByIndicator();
        host_.showStatusError(QString::fromUtf8("\nPołączono z kontrolerem: KVR-210 v.")
            + QString::fromLatin1(version) + QStringLiteral("\n\n")
            + CapitalizeFirst(QString::fromUtf8("program nie obsługuje tej wersji. ")));
        return;
    }

    // 4.-5. Connected.
    host_.controllerSupported(version, host_.hexPageShown());
    if (!prev || prev->version != r.version)
        LabelVer->setText(QStringLiteral("KVR: v") + QString::fromLatin1(version));
    // The label's text serves as the connected flag. Only the first reply after being not
    // connected clears the levels and makes the font bold.
    if (Label_conn->text() != Connected) {
        live_.clearLevels();
        Label_conn->setText(Connected);
        setConnFont(true);
    }

    // 6. Service outputs, after the NO/NC inversion.
    IndicatorLamp* service[3] = { Wy_TMP, Wy_FTR, Wy_FTB };
    for (int i = 0; i < 3; ++i) {
        // Each of TMP, FTR and FTB has its own contact-type byte in module memory. A nonzero byte
        // means NC, and the bit is then inverted.
        const bool nc = memory_.module(Mem::ContactTypes + Mem::ContactTmp + i) != 0;
        bool bit = (r.serviceBits >> i) & 1;
        if (nc)
            bit = !bit;
        const QString& caption = service[i]->caption();
        // Index 6 is the O or C in "(NO)"/"(NC)". In "FTR (NO)" it is the 'O'. The caption is
        // reset only when that letter differs.
        if (caption.size() > 6 && caption[6] != QLatin1Char(nc ? 'C' : 'O')) {
            QString changed = caption;
            changed[6] = QLatin1Char(nc ? 'C' : 'O');
            service[i]->setCaption(changed);
        }
        // A set bit shows TMP green but shows FTR and FTB red.
        if (i == 0)
            service[i]->setFill(bit ? Green : Red);
        else
            service[i]->setFill(bit ? Red : Green);
    }

    // 7.-9. Outputs and inputs.
    const QColor out1Before = outs[0]->fill();
    const QColor in2Before = We_2->fill();
    for (int i = 0; i < 8; ++i)
        outs[size_t(i)]->setFill((r.outputBits >> i) & 1 ? Navy : Orange);
    We_1->setFill(r.inputBits & 1 ? Red : Green);
    We_2->setFill(r.inputBits & 2 ? Red : Green);

    // 10. Alert sounds.
    const bool out1Alarm = host_.alarmOut1Checked() && outs[0]->fill() == Orange;
    const bool in2Rose = host_.alarmIn2Checked() && We_2->fill() == Red && in2Before != Red;
    if (out1Alarm && in2Rose)
        host_.PlayWave(QStringLiteral("RING"));
    else if (out1Alarm && out1Before != Orange)
        host_.PlayWave(QStringLiteral("ALARM_WAV"));
    else if (in2Rose)
        host_.PlayWave(QStringLiteral("GONG"));

    // 11.-13. Up-time, supply, controller tamper.
    if (!prev || prev->uptimeSeconds != r.uptimeSeconds)
        host_.setUptimeText(UptimeText(r.uptimeSeconds));
    if (!prev || prev->supplyRaw != r.supplyRaw)
        Label_zas->setText(SupplyText(r.supplyRaw));
    // The LiveStatus fields are written on every reply, while the label text changes only with the
    // value.
    live_.ControllerTamper = r.tamper;
    if (!prev || prev->tamper != r.tamper)
        Label14->setText(ControllerTamperText(r.tamper));

    // 14. Trouble masks.
    live_.FtbMask = r.ftbMask;
    live_.FtrMask = r.ftrMask;
    live_.TamperMask = r.tamperMask;

    // 15. The last radio event: every reply that carries one is an event.
    if (r.hasRadioEvent()) {
        // The three event bytes follow two FF bytes to form the record DescribeDevice reads.
        const uint8_t record[5] = { 0xFF, 0xFF, r.radioEvent[0], r.radioEvent[1], r.radioEvent[2] };
        const QString d = DescribeDevice(true, record, memory_, names_);
        host_.addRadioEventLine(LongTimeText(QTime::currentTime()) + QStringLiteral(": ") + d
            + QStringLiteral("  | ") + HexDump(r.radioEvent.data(), 3));
        host_.showRadioEvent(QStringLiteral("Odebrano: ") + d);
        if (host_.rxBeepChecked())
            host_.beep();
    }

    // 16. Sirens.
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = r.sirens[size_t(i)];
        QColor c;
        // Order decides: a zero low nibble means gray, then bit 7 yellow, bit 6 lime, bit 5 red, a
        // low nibble of 1 silver, and anything else green. For example, 0x22 is red, 0x02 green
        // and 0x01 silver.
        if ((b & 0x0F) == 0)
            c = Gray;
        else if (b & 0x80)
            c = Yellow;
        else if (b & 0x40)
            c = Lime;
        else if (b & 0x20)
            c = Red;
        else if ((b & 0x0F) == 1)
            c = Silver;
        else
            c = Green;
        auto& t = tm[size_t(i)];
        // Bit 5 starts a countdown only when none is running: 2 × alarm time + 1 ticks. An alarm
        // time of 10 gives 21 ticks of 500 ms. Bit 4 ends the countdown at once.
        if ((b & 0x20) && t == 0)
            t = uint16_t(2 * SirenAlarmTime(memory_, i) + 1);
        if (b & 0x10)
            t = 0;
        // While a countdown runs, a siren that would be green stays red after its alarm bit
        // clears.
        if (c == Green && t > 0)
            c = Red;
        IndicatorLamp* s = S_n[size_t(i)];
        // A red caption is used on the bright yellow and lime fills, and white on every other
        // fill.
        s->setFontColour(c == Yellow || c == Lime ? Red : QColor(Qt::white));
        s->setFill(c);
        // Every setToolTip sends an event, changed or not.
        if (!prev || prev->sirens[size_t(i)] != b)
            s->setToolTip(SirenStateText(b) + QStringLiteral("  (") + HexText(b) + QLatin1Char(')'));
    }

    // 17. Tamper memory.
    live_.TamperMemory = { 0, r.tamperMemoryInputs, 0, r.tamperMemoryOwn };

    // The reply is kept only after a full decode. The unsupported path returns before this.
    last_ = r;
}

void StatusPanel::countDownSirens()
{
    // The countdowns stop at zero and never wrap.
    for (auto& t : tm)
        if (t > 0)
            --t;
}
