// The status panel decoded from status frames, the siren pop-up commands and
// the event texts.
#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "link/frame.h"
#include "status/lamp.h"
#include "status/statuspanel.h"
#include "status/statuspanelhost.h"
#include "words/statustexts.h"

#include <QLabel>
#include <QMenu>
#include <QtTest>

namespace
{
// Test double for the panel's host: every call the panel makes is recorded in a public field, so a
// test reads what the panel asked for. The answers to the check-box queries come from al, in2 and
// rxBeep, which each test sets before sending replies.
class Host : public StatusPanelHost
{
public:
    // Starts true so the panel finds the port open; only closePortByIndicator clears it.
    bool open = true;
    bool closedByIndicator = false;
    QStringList errors, sounds, events, memoLines;
    QString uptime;
    // Stays empty unless controllerSupported is called; versionBounds and
    // notConnectedAndShortReplies read an empty value as "no firmware accepted". The second
    // argument is ignored.
    QByteArray acceptedVersion;
    int linkDowns = 0;
    int beeps = 0;
    bool al = false, in2 = false, rxBeep = false;
    // Siren commands in the order the panel queued them; sirenMenuCommands expects exactly one per
    // triggered menu action.
    std::vector<ShortBytes> queued;

    bool portOpen() override { return open; }
    void closePortByIndicator() override
    {
        closedByIndicator = true;
        open = false;
    }
    void showStatusError(const QString& t) override { errors << t; }
    bool hexPageShown() override { return false; }
    void linkDown() override { ++linkDowns; }
    void controllerSupported(const QByteArray& v, bool) override { acceptedVersion = v; }
    void queueSirenCommand(const ShortBytes& c) override { queued.push_back(c); }
    // Records the sound name and reports success, so the panel sees playback as having worked.
    bool PlayWave(const QString& n) override
    {
        sounds << n;
        return true;
    }
    void beep() override { ++beeps; }
    void showRadioEvent(const QString& t) override { events << t; }
    void addRadioEventLine(const QString& l) override { memoLines << l; }
    void setUptimeText(const QString& t) override { uptime = t; }
    bool alarmOut1Checked() override { return al; }
    bool alarmIn2Checked() override { return in2; }
    bool rxBeepChecked() override { return rxBeep; }
};

// A status reply payload with a supported firmware and quiet defaults.
struct Status {
    // The braces zero every byte, so any byte not set below is 0. The size comes from the panel's
    // own constant, so the frame always matches the layout STATupdate expects.
    std::array<uint8_t, StatusPanel::StatusPayloadSize> p {};
    Status()
    {
        p[0] = 0x02;
        // The serial is big-endian in bytes 1..3: 0x01*65536 + 0xE2*256 + 0x40 = 65536 + 57856 +
        // 64.
        p[1] = 0x01, p[2] = 0xE2, p[3] = 0x40; // 123456
        // The default firmware 1.02 dated 2016-05-20 is accepted, so a plain Status() reply leads
        // to the connected state.
        setVersion("102", "20160520");
        // FF FF FF in bytes 70..72 means no radio event, so default replies log and show nothing.
        p[70] = p[71] = p[72] = 0xFF;
    }
    // Copies exactly three digit characters to bytes 4..6 and eight date characters to bytes 7..14
    // as ASCII, with no terminator. Callers must pass strings at least that long. Returns *this so
    // calls chain.
    Status& setVersion(const char* digits, const char* date)
    {
        for (int i = 0; i < 3; ++i)
            p[size_t(4 + i)] = uint8_t(digits[i]);
        for (int i = 0; i < 8; ++i)
            p[size_t(7 + i)] = uint8_t(date[i]);
        return *this;
    }
    // Writes one byte at the given payload offset and returns *this, so a reply is built up as
    // s.set(..).set(..).
    Status& set(int offset, uint8_t v)
    {
        p[size_t(offset)] = v;
        return *this;
    }
    // Wraps the whole payload with BuildFrame into what STATupdate takes. Tests pass an empty
    // ShortBytes instead when they want the not-connected state.
    ShortBytes frame() const { return BuildFrame(ShortBytes::fromRaw(p.data(), int(p.size()))); }
};

// Members are built in declaration order, so identity, memory, names and live must stay above
// panel, which takes references to all of them. memory is built from identity.
struct Fixture {
    Host host;
    ControllerIdentity identity;
    ControllerMemory memory { identity };
    NamesStore names;
    LiveStatus live;
    StatusPanel panel { host, identity, memory, names, live };
};

QColor fill(IndicatorLamp* l)
{
    return l->fill();
}
} // namespace

// Each slot builds its own Fixture, so no panel, host or memory state carries from one case to the
// next.
class TestStatusPanel : public QObject
{
    Q_OBJECT

private slots:
    // Replies come several times a second and mostly repeat: a repeated one
    // changes nothing on screen (no text, hint or lamp touched), a changed
    // byte changes only its own part, and after the not-connected state
    // everything is shown again.
    void onlyDifferencesAreApplied()
    {
        Fixture f;
        // Counts tooltip changes and paint or update requests on the four siren lamps. It returns
        // false, so every event still reaches the lamp.
        struct Counter : QObject {
            int hints = 0, paints = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                hints += e->type() == QEvent::ToolTipChange;
                paints += e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        // The panel is shown so that repaints can actually happen; on a hidden panel, a paint
        // count of zero would prove nothing.
        f.panel.resize(900, 200);
        f.panel.show();
        for (IndicatorLamp* s : f.panel.S_n)
            s->installEventFilter(&counter);
        Status st;
        // Bytes 76..79 carry the states of sirens 1..4 (S_n[0]..S_n[3]). The first reply gives
        // each of the four lamps its hint once, hence the count of 4.
        st.set(76, 0x02);
        f.panel.STATupdate(st.frame());
        QCOMPARE(counter.hints, 4);
        const QString hint1 = f.panel.S_n[0]->toolTip();
        // Paints caused by the first reply are flushed before the counter is zeroed, so only
        // repaints caused by the identical second reply are counted.
        QApplication::processEvents();
        counter.paints = 0;
        // Cleared so that a repeated reply that set the uptime again would be caught.
        f.host.uptime.clear();
        f.panel.STATupdate(st.frame());
        QApplication::processEvents();
        QCOMPARE(counter.hints, 4);
        QCOMPARE(counter.paints, 0);
        QVERIFY(f.host.uptime.isEmpty());

        // Bytes 15..18 hold the uptime with byte 18 lowest, so setting it to 1 gives 1 s. Changing
        // byte 76 touches only siren 1's hint, so hints go from 4 to 5.
        f.panel.STATupdate(st.set(76, 0x12).set(18, 1).frame());
        QCOMPARE(counter.hints, 5);
        QVERIFY(f.panel.S_n[0]->toolTip() != hint1);
        QCOMPARE(f.host.uptime, UptimeText(1));

        // After the not-connected state, the same reply as before must set every label and lamp
        // again, not skip them as repeats.
        f.panel.STATupdate(ShortBytes());
        QCOMPARE(f.panel.Label_conn->text(), QString::fromUtf8("Brak połączenia"));
        f.panel.STATupdate(st.frame());
        QCOMPARE(f.panel.Label_conn->text(), QString::fromUtf8("Połączono"));
        QCOMPARE(f.panel.LabelSN->text(), QStringLiteral("SN:  123456"));
        QCOMPARE(fill(f.panel.We_1), QColor(0x00, 0x80, 0x00));
    }

    // The rows bracket the accepted firmware: 1.02 dated from 20160101 up to 20999999 passes, and
    // so does 1.00 at a later date. 1.03 and a 2015 date are refused.
    void versionBounds_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper bound") << QByteArray("102") << QByteArray("20999999") << true;
        QTest::newRow("first date") << QByteArray("102") << QByteArray("20160101") << true;
        QTest::newRow("1.00") << QByteArray("100") << QByteArray("20170301") << true;
        QTest::newRow("1.03") << QByteArray("103") << QByteArray("20160520") << false;
        QTest::newRow("before 2016") << QByteArray("102") << QByteArray("20151231") << false;
    }

    void versionBounds()
    {
        QFETCH(QByteArray, digits);
        QFETCH(QByteArray, date);
        QFETCH(bool, accepted);
        Fixture f;
        f.panel.STATupdate(Status().setVersion(digits.constData(), date.constData()).frame());
        // The serial is taken from the reply whether or not the version is accepted.
        QCOMPARE(f.identity.serial, 123456u);
        QCOMPARE(f.panel.LabelSN->text(), QStringLiteral("SN:  123456"));
        // Builds the expected text, e.g. "102" and "20160520" give "1.02 2016-05-20".
        const QString version
            = QStringLiteral("%1.%2 %3-%4-%5")
                  .arg(QString::fromLatin1(digits.left(1)), QString::fromLatin1(digits.mid(1)),
                      QString::fromLatin1(date.left(4)), QString::fromLatin1(date.mid(4, 2)),
                      QString::fromLatin1(date.mid(6)));
        if (accepted) {
            QVERIFY(f.host.errors.isEmpty());
            QCOMPARE(QString::fromLatin1(f.host.acceptedVersion), version);
            QCOMPARE(f.panel.LabelVer->text(), QStringLiteral("KVR: v") + version);
            QCOMPARE(f.panel.Label_conn->text(), QString::fromUtf8("Połączono"));
            QVERIFY(!f.host.closedByIndicator);
        } else {
            QVERIFY(f.host.acceptedVersion.isEmpty());
            QVERIFY(f.host.closedByIndicator);
            QCOMPARE(f.host.errors,
                QStringList { QString::fromUtf8("\nPołączono z kontrolerem: KVR-210 v.") + version
                    + QString::fromUtf8("\n\nProgram nie obsługuje tej wersji. ") });
            QVERIFY(f.panel.Label_conn->text() != QString::fromUtf8("Połączono"));
            QCOMPARE(f.panel.outs[0]->fill(), QColor(0x80, 0x80, 0x80)); // nothing else painted
        }
    }

    // The column "which" is both the offset after Mem::ContactTmp and the bit in byte 19. The rows
    // fix the colours: for TMP a set bit is green under NO, while for FTR a set bit is green under
    // NC and red under NO.
    void serviceOutputs_data()
    {
        QTest::addColumn<int>("which"); // 0 TMP, 1 FTR, 2 FTB
        QTest::addColumn<bool>("nc");
        QTest::addColumn<bool>("bit");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        const QColor green(0x00, 0x80, 0x00), red(0xFF, 0, 0);
        QTest::newRow("TMP NC clear") << 0 << true << false << "TMP (NC)" << green;
        QTest::newRow("TMP NO clear") << 0 << false << false << "TMP (NO)" << red;
        QTest::newRow("TMP NO set") << 0 << false << true << "TMP (NO)" << green;
        QTest::newRow("FTR NO set") << 1 << false << true << "FTR (NO)" << red;
        QTest::newRow("FTR NC set") << 1 << true << true << "FTR (NC)" << green;
        QTest::newRow("FTB NC clear") << 2 << true << false << "FTB (NC)" << red;
    }

    void serviceOutputs()
    {
        QFETCH(int, which);
        QFETCH(bool, nc);
        QFETCH(bool, bit);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        Fixture f;
        // The contact type is read from ModuleCopy. ConfigImage gets the opposite value, so
        // reading the wrong copy would flip both the caption and the colour.
        f.memory.ModuleCopy[Mem::ContactTypes + Mem::ContactTmp + which] = nc ? 1 : 0;
        f.memory.ConfigImage[Mem::ContactTypes + Mem::ContactTmp + which] = nc ? 0 : 1; // not what counts
        f.panel.STATupdate(Status().set(19, uint8_t(bit ? 1 << which : 0)).frame());
        IndicatorLamp* lamp[3] = { f.panel.Wy_TMP, f.panel.Wy_FTR, f.panel.Wy_FTB };
        QCOMPARE(lamp[which]->caption(), caption);
        QCOMPARE(fill(lamp[which]), colour);
    }

    void valuesAndLamps()
    {
        Fixture f;
        Status s;
        s.set(15, 0).set(16, 1).set(17, 0x5F).set(18, 0xCD); // 90061 s
        // Bytes 73..74 give the supply reading 0x00BA = 186, shown as 13.8V. Byte 75 set to 1
        // shows the tamper as open. Byte 20 bits 0 and 7 light outs[0] and outs[7] blue, while a
        // clear bit is orange. Byte 21 bit 1 turns We_2 red.
        s.set(73, 0).set(74, 186).set(75, 1).set(20, 0x81).set(21, 0x02);
        // The masks are four 4-byte big-endian words each: FtbMask from byte 22, FtrMask from 38
        // and TamperMask from 54. So 22=0x80 and 25=0x01 give 0x80000001, byte 41 gives
        // FtrMask[0], and byte 69 gives TamperMask[3]. Bytes 80..82 give the tamper memory as the
        // expected array shows.
        s.set(22, 0x80).set(25, 0x01).set(41, 0x02).set(69, 0x04).set(80, 0x12).set(81, 0x34).set(82, 0x09);
        f.panel.STATupdate(s.frame());
        // 90061 s = 86400 + 3600 + 60 + 1, i.e. 1 day, 01:01:01.
        QCOMPARE(f.host.uptime, QStringLiteral("Czas: 1 dni, 01:01:01"));
        QCOMPARE(f.panel.Label_zas->text(), QStringLiteral("Zasilanie: 13.8V"));
        QCOMPARE(f.panel.Label14->text(), QStringLiteral("TMP: otwarty"));
        QCOMPARE(f.live.ControllerTamper, uint8_t(1));
        QCOMPARE(fill(f.panel.outs[0]), QColor(0x00, 0x3C, 0x7F));
        QCOMPARE(fill(f.panel.outs[1]), QColor(0xFF, 0x80, 0x00));
        QCOMPARE(fill(f.panel.outs[7]), QColor(0x00, 0x3C, 0x7F));
        QCOMPARE(fill(f.panel.We_1), QColor(0x00, 0x80, 0x00));
        QCOMPARE(fill(f.panel.We_2), QColor(0xFF, 0x00, 0x00));
        QCOMPARE(f.live.FtbMask[0], 0x80000001u);
        QCOMPARE(f.live.FtrMask[0], 0x00000002u);
        QCOMPARE(f.live.TamperMask[3], 0x00000004u);
        QCOMPARE(f.live.TamperMemory, (std::array<uint32_t, 4> { 0, 0x1234, 0, 9 }));
        // FF FF FF: no radio event, nothing logged or shown.
        QVERIFY(f.host.memoLines.isEmpty());
        // Not connected: the readings are not current, like the lamps, and
        // the next reply shows them again.
        f.panel.STATupdate(ShortBytes());
        QCOMPARE(f.panel.Label_zas->text(), QStringLiteral("Zaslianie: __,_V"));
        QCOMPARE(f.panel.Label14->text(), QStringLiteral("TMP: ---"));
        QCOMPARE(fill(f.panel.We_2), QColor(0x80, 0x80, 0x80));
        f.panel.STATupdate(s.frame());
        QCOMPARE(f.panel.Label_zas->text(), QStringLiteral("Zasilanie: 13.8V"));
        QCOMPARE(f.panel.Label14->text(), QStringLiteral("TMP: otwarty"));
        QVERIFY(f.host.events.isEmpty());
    }

    void radioEventAndLevels()
    {
        Fixture f;
        f.host.rxBeep = true;
        f.live.LevelTable[1][3] = 77;
        Status s;
        // The serial is written into detector slot 2, at four bytes per slot, and named under kind
        // 1. The event text numbers slots from one, so it reads "Czujka nr 3".
        WriteSerial(0x00ABCDEF, f.memory.ConfigImage, Mem::DetectorSerials + 2 * 4);
        f.names.SetName(1, 0x00ABCDEF, QStringLiteral("Kuchnia"));
        f.memory.ConfigImage[Mem::DetectorModels + 2] = 2;
        // Bytes 70..72 are kind 1, slot 2, event 0x02. The memo line ends with these raw bytes in
        // hex, and with rxBeep on the host is asked to beep once.
        f.panel.STATupdate(s.set(70, 1).set(71, 2).set(72, 0x02).frame());
        // The first reply after the not-connected state clears the level table; a later reply
        // leaves it alone.
        QCOMPARE(f.live.LevelTable[1][3], 0u); // the link came up
        QCOMPARE(f.host.memoLines.size(), 1);
        QVERIFY(f.host.memoLines[0].endsWith(QStringLiteral("  | 01 02 02 ")));
        QCOMPARE(f.host.events.size(), 1);
        QVERIFY(f.host.events[0].startsWith(QStringLiteral("Odebrano: Czujka nr 3, \"Kuchnia\" \nTyp: ")));
        QVERIFY(f.host.events[0].endsWith(QStringLiteral(", Naruszenie")));
        QCOMPARE(f.host.beeps, 1);
        // Already connected: the levels stay.
        f.live.LevelTable[1][3] = 77;
        f.panel.STATupdate(s.frame());
        QCOMPARE(f.live.LevelTable[1][3], 77u);
        // A slot the kind does not have is described without a name, no crash.
        f.panel.STATupdate(s.set(70, 0).set(71, 200).set(72, 1).frame());
        QVERIFY(f.host.events.last().startsWith(QStringLiteral("Odebrano: Pilot nr 201, ")));
    }

    void sirenColoursAndCountdown()
    {
        Fixture f;
        // Each siren has two time bytes, minutes then seconds: 0 and 20 give 20 s here, and 3 and
        // 0 give 180 s below. The countdown is 2*seconds+1 ticks: 20 s gives 41 and 180 s gives
        // 361.
        f.memory.ConfigImage[Mem::SirenTimes + 2] = 0; // siren 2: 20 s
        f.memory.ConfigImage[Mem::SirenTimes + 3] = 20;
        const QColor red(0xFF, 0, 0), green(0x00, 0x80, 0x00), silver(0xC0, 0xC0, 0xC0);
        // State 0x25 on siren 2 turns it red, starts the 41-tick countdown, and puts the hex state
        // in the hint.
        f.panel.STATupdate(Status().set(77, 0x25).frame());
        QCOMPARE(fill(f.panel.S_n[1]), red);
        QCOMPARE(f.panel.tm[1], uint16_t(41));
        QCOMPARE(f.panel.S_n[1]->toolTip(), QStringLiteral("Sygnalizuje alarm  (25)"));
        // Forty ticks leave one, so the next reply is still inside the countdown.
        for (int tick = 0; tick < 40; ++tick)
            f.panel.countDownSirens();
        f.panel.STATupdate(Status().set(77, 0x05).frame());
        QCOMPARE(fill(f.panel.S_n[1]), red); // still counting
        f.panel.STATupdate(Status().set(77, 0x01).frame());
        QCOMPARE(fill(f.panel.S_n[1]), silver); // only green turns red
        // The last tick brings the countdown to zero, so 0x05 now shows green.
        f.panel.countDownSirens();
        f.panel.STATupdate(Status().set(77, 0x05).frame());
        QCOMPARE(fill(f.panel.S_n[1]), green);
        // Bit 4 wins over bit 5.
        f.panel.STATupdate(Status().set(77, 0x35).frame());
        // 0x35 has bit 4 set as well as bit 5, so no countdown is started.
        QCOMPARE(f.panel.tm[1], uint16_t(0));
        // The countdown is wider than a byte: 180 s gives 361 ticks.
        f.memory.ConfigImage[Mem::SirenTimes] = 3;
        f.memory.ConfigImage[Mem::SirenTimes + 1] = 0;
        f.panel.STATupdate(Status().set(76, 0x25).frame());
        QCOMPARE(f.panel.tm[0], uint16_t(361));
        // Absent by bits 0..1 but not by the low nibble.
        f.panel.STATupdate(Status().set(78, 0x04).frame());
        QCOMPARE(fill(f.panel.S_n[2]), green);
        QCOMPARE(f.panel.S_n[2]->toolTip(), QStringLiteral("Brak sygnalizatora  (04)"));
        // Siren 3 at 0x81 is yellow with red text; siren 4 at 0x41 is bright green.
        f.panel.STATupdate(Status().set(78, 0x81).set(79, 0x41).frame());
        QCOMPARE(fill(f.panel.S_n[2]), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(f.panel.S_n[2]->fontColour(), red);
        QCOMPARE(fill(f.panel.S_n[3]), QColor(0x00, 0xFF, 0x00));
        // The not-connected state zeroes the countdowns.
        f.panel.STATupdate(ShortBytes());
        QCOMPARE(f.panel.tm[0], uint16_t(0));
    }

    void supplyText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        const QLocale pl(QLocale::Polish, QLocale::Poland), us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("pl 186") << pl << 186 << "Zasilanie: 13,8V";
        QTest::newRow("us 186") << us << 186 << "Zasilanie: 13.8V";
        // A nonsense reading stays one plain number, as the format has no
        // thousands separator.
        QTest::newRow("pl 20000") << pl << 20000 << "Zasilanie: 1482,0V";
        QTest::newRow("us 65535") << us << 65535 << "Zasilanie: 4856.1V";
    }

    void supplyText()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, raw);
        QFETCH(QString, text);
        // The current default is saved and put back before QCOMPARE, because a failing QCOMPARE
        // returns at once and would leave the changed locale for later tests.
        const QLocale saved;
        QLocale::setDefault(locale);
        const QString shown = SupplyText(uint16_t(raw));
        QLocale::setDefault(saved);
        QCOMPARE(shown, text);
    }

    void sounds_data()
    {
        QTest::addColumn<bool>("al");
        QTest::addColumn<bool>("in2");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both") << true << true << QStringList { "RING" };
        QTest::newRow("out1 only") << true << false << QStringList { "ALARM_WAV" };
        QTest::newRow("in2 only") << false << true << QStringList { "GONG" };
        QTest::newRow("none") << false << false << QStringList {};
    }

    void sounds()
    {
        QFETCH(bool, al);
        QFETCH(bool, in2);
        QFETCH(QStringList, expected);
        Fixture f;
        f.host.al = al;
        f.host.in2 = in2;
        // Across the two replies OUT1 (byte 20 bit 0) and IN2 (byte 21 bit 1) both change. The
        // host check boxes choose which single sound, if any, is played.
        f.panel.STATupdate(Status().set(20, 0x01).frame()); // OUT1 on, IN2 quiet
        f.panel.STATupdate(Status().set(20, 0x00).set(21, 0x02).frame());
        QCOMPARE(f.host.sounds, expected);
        f.host.sounds.clear();
        f.panel.STATupdate(Status().set(20, 0x00).set(21, 0x02).frame()); // no change, no sound
        QVERIFY(f.host.sounds.isEmpty());
    }

    void notConnectedAndShortReplies()
    {
        Fixture f;
        f.panel.STATupdate(ShortBytes());
        // With no identity known yet, the not-connected state shows placeholders. Once identity
        // holds a serial and version, the same state shows those instead.
        QCOMPARE(f.panel.LabelSN->text(), QStringLiteral("SN: ---"));
        QCOMPARE(f.panel.LabelVer->text(), QStringLiteral("KVR: ----"));
        QCOMPARE(f.panel.Label_conn->text(), QString::fromUtf8("Brak połączenia"));
        QCOMPARE(f.host.linkDowns, 1);
        f.identity.serial = 654321;
        f.identity.versionText = "1.01 2016-02-03";
        f.panel.STATupdate(ShortBytes());
        QCOMPARE(f.panel.LabelSN->text(), QStringLiteral("SN:  654321"));
        QCOMPARE(f.panel.LabelVer->text(), QStringLiteral("KVR: v1.01 2016-02-03"));
        // A reply shorter than its layout changes nothing.
        Status s;
        // The payload is cut to 40 bytes, shorter than the layout, and the reply is dropped
        // without touching the identity or the version.
        f.panel.STATupdate(BuildFrame(ShortBytes::fromRaw(s.p.data(), 40)));
        QCOMPARE(f.identity.serial, 654321u);
        QVERIFY(f.host.acceptedVersion.isEmpty());
    }

    // Each row pairs a siren index and a menu item text with the exact bytes that must be queued.
    void sirenMenuCommands_data()
    {
        QTest::addColumn<int>("siren");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("off siren 1") << 0 << QString::fromUtf8("Wyłącz") << QByteArray::fromHex("0DA10000");
        QTest::newRow("sound A siren 2")
            << 1 << QString::fromUtf8("Dźwięk A") << QByteArray::fromHex("0DA20020");
        QTest::newRow("fire+opt siren 4")
            << 3 << QString::fromUtf8("Dźwięk F (sygn. pożarowa.) + opt.") << QByteArray::fromHex("0DA8E000");
        QTest::newRow("arm siren 3") << 2 << QString::fromUtf8("Sygn. załącz. czuwania")
                                     << QByteArray::fromHex("0DF40C00");
        QTest::newRow("disarm siren 1")
            << 0 << QString::fromUtf8("Sygn. wyłącz. czuwania") << QByteArray::fromHex("0DF1000D");
        QTest::newRow("reconfigure siren 4")
            << 3 << QString::fromUtf8("Powtórz konfigurację") << QByteArray::fromHex("0C0800");
    }

    void sirenMenuCommands()
    {
        QFETCH(int, siren);
        QFETCH(QString, item);
        QFETCH(QByteArray, bytes);
        Fixture f;
        // A right press on a lamp records that lamp's tag as popupTag. That tag decides which
        // siren the commands address.
        QTest::mousePress(f.panel.S_n[size_t(siren)], Qt::RightButton);
        QCOMPARE(f.panel.popupTag, f.panel.S_n[size_t(siren)]->tag());
        // The menu is hidden and the action triggered directly, so no mouse work on the menu
        // itself is needed.
        f.panel.PopupMenu3->hide();
        QAction* action = nullptr;
        // If two items share a text the last one wins; the rows use unique texts.
        for (QAction* a : f.panel.PopupMenu3->actions())
            if (a->text() == item)
                action = a;
        QVERIFY2(action, qPrintable(item));
        action->trigger();
        QCOMPARE(f.host.queued.size(), size_t(1));
        QCOMPARE(f.host.queued[0].toByteArray().toHex(), bytes.toHex());
    }

    void eventTexts_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("text");
        const QString t = QString::fromUtf8("Naruszony sabotaż"), v = QStringLiteral("Naruszenie");
        // Models 0 and 8 report "OK." for any event byte, even 0xFF. The other rows show which
        // bits each model reads and which text wins when several are set.
        QTest::newRow("model 0") << 0 << 0xFF << "OK.";
        QTest::newRow("model 8") << 8 << 0xFF << "OK.";
        QTest::newRow("1: T, bit 3") << 1 << 0x09 << t + "+" + v;
        QTest::newRow("1: bit 1 selects bit 2") << 1 << 0x0A << "OK.";
        QTest::newRow("1: bit 2 with bit 1") << 1 << 0x06 << v;
        QTest::newRow("2: T+V") << 2 << 0x03 << t + "+" + v;
        QTest::newRow("3: fault wins") << 3 << 0x07 << "Awaria czujki";
        QTest::newRow("5: 8") << 5 << 0x08 << v;
        QTest::newRow("6: 12 is nothing") << 6 << 0x0C << "OK.";
        QTest::newRow("6: 9") << 6 << 0x09 << t + "+" + v;
        QTest::newRow("siren") << 4 << 0x01 << t;
    }

    void eventTexts()
    {
        QFETCH(int, model);
        QFETCH(int, event);
        QFETCH(QString, text);
        QCOMPARE(DeviceEventText(model, uint8_t(event)), text);
    }

    // In a 130-pixel bold lamp a short caption is drawn whole. A long one is elided in the middle
    // with "…", keeping its start and end, while caption() still returns the full text.
    void longCaptionIsShortenedNotClipped()
    {
        IndicatorLamp lamp(QStringLiteral("Com_ind"));
        lamp.setFixedSize(130, 40);
        lamp.setBold(true);
        lamp.setCaption(QStringLiteral("/dev/pts/2"));
        QCOMPARE(lamp.drawnCaption(), QStringLiteral("/dev/pts/2"));
        const QString path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        lamp.setCaption(path);
        QCOMPARE(lamp.caption(), path);
        const QString drawn = lamp.drawnCaption();
        QVERIFY(drawn.contains(QChar(0x2026)));
        QVERIFY(drawn.startsWith(QStringLiteral("/dev")));
        QVERIFY(drawn.endsWith(QStringLiteral("0")));
    }

    void sirenStateTexts()
    {
        QCOMPARE(SirenStateText(0x02), QStringLiteral("OK (serwis)"));
        QCOMPARE(SirenStateText(0x03), QStringLiteral("OK (Czuwa)"));
        // The texts depend on the whole state byte: 0x10 and 0x11 differ only in bit 0, yet read
        // "Brak sygnalizatora" and "Oczekuje na konfigurację".
        QCOMPARE(SirenStateText(0x83), QString::fromUtf8("Błąd komunikacji"));
        QCOMPARE(SirenStateText(0x11), QString::fromUtf8("Oczekuje na konfigurację"));
        QCOMPARE(SirenStateText(0x10), QStringLiteral("Brak sygnalizatora"));
    }
};

// QTEST_MAIN creates the application object the widgets need. The .moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStatusPanel)
#include "tst_statuspanel.moc"
