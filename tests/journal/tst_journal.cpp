// The journal without widgets: status replies become exactly the events a
// person expects, level samples are reduced per minute, old rows go, older
// files are migrated, damaged ones set aside, and a writer killed at any
// moment leaves a file that opens with everything it committed.
#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "journal/journal.h"
#include "journal/journalquery.h"
#include "journal/journalrecorder.h"
#include "journal/journalstore.h"
#include "journal/journaltexts.h"
#include "protocol/catalogue.h"

#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace
{
// Tests JournalRecorder, JournalStore, JournalQuery and Journal from one Qt Test class.
// initTestCase fills a controller memory image and a names store once, and every recorder test
// then reads them. Recorder tests feed replies into a Sink and use a lambda as the clock. Store
// tests write files under the fixture's temporary folder or a private one. Search results are
// checked against scanIds, which reads every event row, and are walked page by page through
// pageIds. Started with --writer, the same executable becomes the child process that the
// killed-writer test kills.
constexpr uint32_t Serial = 4242;
// initTestCase writes this serial into detector slot index 2 and names it "Kuchnia", so every
// expected "Czujka nr 3, \"Kuchnia\"" text depends on this pairing.
constexpr uint32_t KitchenSerial = 1234567;
// 1,800,000,000,000 ms is exactly 30,000,000 minutes, so T0 % 60000 is 0 and T0 itself starts a
// minute; the retention test's minute m is 30,000,000.
constexpr qint64 T0 = 1'800'000'000'000; // a fixed moment, ms

// Keeps whatever the recorder hands over, in order, so recorder tests compare its output directly
// without any file behind it.
struct Sink : JournalSink {
    std::vector<JournalEvent> events;
    std::vector<JournalLevelRow> levels;
    void add(const JournalEvent& e) override { events.push_back(e); }
    void addLevels(const JournalLevelRow& r) override { levels.push_back(r); }
};

// Builds a reply with nothing to report. Several rows of the status table start from it and change
// one field, and a row that contains only quiet replies yields nothing beyond Connected.
StatusReply quiet(uint32_t serial = Serial)
{
    StatusReply r;
    r.serial = serial;
    const char v[] = "1.02 2016-05-20";
    // Copies exactly 15 characters, the text without its terminating NUL; the refused-firmware row
    // changes version[3] of this copy.
    std::copy(v, v + 15, r.version.begin());
    r.supplyRaw = 186;
    r.outputBits = 0xFF; // active-low: every output off
    r.radioEvent = { 0xFF, 0xFF, 0xFF };
    r.sirens = { 0x03, 0x00, 0x00, 0x00 };
    return r;
}

// "code kind/slot serial name|text" of each event.
QStringList describe(const std::vector<JournalEvent>& events)
{
    // Produces the same shape as ev and devEv, so a whole event list compares as one QStringList
    // and a mismatch shows in full.
    QStringList out;
    for (const JournalEvent& e : events) {
        QString s = QString::number(int(e.code));
        // Only events with a device kind of 0 or more get the device part; the migrated row
        // without a device reads back as -1 and would print as code|text alone.
        if (e.deviceKind >= 0)
            s += QStringLiteral(" %1/%2 %3 %4")
                     .arg(e.deviceKind)
                     .arg(e.slot)
                     .arg(e.deviceSerial)
                     .arg(e.deviceName);
        // The '|' separates the fields from the text, and statusSequence cuts radio events at that
        // mark.
        out << s + QLatin1Char('|') + e.text;
    }
    return out;
}

QString ev(JournalCode code, const QString& text)
{
    // The expected form of an event with no device, matching describe's output when deviceKind is
    // negative.
    return QString::number(int(code)) + QLatin1Char('|') + text;
}

QString devEv(JournalCode code, int kind, int slot, uint32_t serial, const QString& name, const QString& text)
{
    // The two-argument arg fills %5 and %6 in one pass, so a name or text that contains a % marker
    // is not substituted again.
    return QStringLiteral("%1 %2/%3 %4 %5|%6").arg(int(code)).arg(kind).arg(slot).arg(serial).arg(name, text);
}

// A reply 06 with one detector's record (the rest without samples).
ShortBytes levelReply(int detectorSlot, std::array<uint8_t, 4> record)
{
    // The result is the command byte followed by 24 four-byte records, 97 bytes in all. Other
    // slots get 0, 0, 0, 0xFF; the levels test treats a last byte of 0xFF as an index above 2,
    // meaning a ring without samples.
    ShortBytes p { Cmd::Levels1 };
    for (int i = 0; i < 24; ++i)
        for (int b = 0; b < 4; ++b)
            p.append(i == detectorSlot ? record[size_t(b)] : uint8_t(b == 3 ? 0xFF : 0));
    return p;
}

JournalEvent eventAt(qint64 t, const QString& text = QStringLiteral("x"))
{
    // Every helper event belongs to controller Serial and has code OutputOn; only its time and
    // text vary, and the callers set device fields themselves.
    JournalEvent e;
    e.timeMs = t;
    e.controller = Serial;
    e.code = JournalCode::OutputOn;
    e.text = text;
    return e;
}

qint64 count(QSqlDatabase db, const QString& table)
{
    QSqlQuery q(db);
    // A failed query or a missing row gives -1, so a broken table fails a comparison instead of
    // passing as 0. table is pasted in as is, so callers can append a WHERE clause.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// What a search has always found, by reading every event: the part (trimmed)
// in the text or the device's name, letters A-Z in either case, every other
// character as it is.
QList<qint64> scanIds(QSqlDatabase db, const QString& search, const QString& device = QString())
{
    // An empty search finds every row, because contains on an empty string is true.
    const QString part = search.trimmed();
    const QString name = device.trimmed();
    bool isNumber = false;
    // A device filter that parses as a whole number also matches the exact serial; "1234590" in
    // the search table relies on this.
    const qint64 serial = name.toLongLong(&isNumber);
    QList<qint64> ids;
    QSqlQuery q(db);
    // Newest first by id, the same order pageIds collects, so the two lists compare element by
    // element.
    q.exec(QStringLiteral("SELECT id, text, device_name, device_serial FROM events ORDER BY id DESC"));
    while (q.next()) {
        const QString text = q.value(1).toString();
        const QString deviceName = q.value(2).toString();
        const bool found
            = text.contains(part, Qt::CaseInsensitive) || deviceName.contains(part, Qt::CaseInsensitive);
        // An empty device filter takes every row. Name matching skips rows whose serial is 0,
        // which holds events that carry no device.
        const bool ofDevice = name.isEmpty() || (isNumber && q.value(3).toLongLong() == serial)
            || (q.value(3).toLongLong() != 0 && deviceName.contains(name, Qt::CaseInsensitive));
        if (found && ofDevice)
            ids << q.value(0).toLongLong();
    }
    return ids;
}

// The ids a filter shows, walked in pages of pageRows as the page fetches them.
QList<qint64> pageIds(QSqlDatabase db, const JournalFilter& filter, int pageRows)
{
    QList<qint64> ids;
    // 0 asks for the first, newest page; each later call asks for ids below the last one seen.
    qint64 before = 0;
    for (;;) {
        const std::vector<JournalRow> rows = JournalQuery::Page(db, filter, before, pageRows);
        for (const JournalRow& r : rows)
            ids << r.id;
        // A short page ends the walk. With 4 matches and pageRows 1 there are four full pages,
        // then a fifth, empty fetch that ends it.
        if (int(rows.size()) < pageRows)
            return ids;
        before = rows.back().id;
    }
}

// The index's own check that it holds exactly the events' texts.
bool textIndexIntact(QSqlDatabase db)
{
    QSqlQuery q(db);
    // The statement fails when the index and the event texts disagree, so the success of exec is
    // the verdict.
    return q.exec(QStringLiteral("INSERT INTO events_text (events_text) VALUES ('integrity-check')"));
}

// The child of the killed-writer test: writes batches of the given size into
// path and says "S n" before and "C n" after committing batch n.
int runWriter(const QString& path, int batch)
{
    // Exit code 2 means the file did not open and 3 means a write was refused; otherwise the loop
    // runs until the parent kills the process.
    JournalStore store(QStringLiteral("writer"));
    if (!store.open(path))
        return 2;
    QTextStream out(stdout);
    for (int n = 1;; ++n) {
        std::vector<JournalEvent> events;
        for (int i = 0; i < batch; ++i)
            events.push_back(eventAt(T0 + n, QStringLiteral("batch %1").arg(n)));
        // Qt::endl flushes, so the parent sees "S n" before the transaction starts and "C n" only
        // after write returned Ok.
        out << "S " << n << Qt::endl;
        if (store.write(events, {}) != JournalStore::WriteResult::Ok)
            return 3;
        out << "C " << n << Qt::endl;
    }
}
} // namespace

using Replies = QList<StatusReply>;

class TestJournal : public QObject
{
    Q_OBJECT

    const ControllerIdentity identity_ {};
    // Built from a default identity; initTestCase edits its config image before any recorder reads
    // it.
    ControllerMemory memory_ { identity_ };
    NamesStore names_;
    QTemporaryDir dir_;
    // Opened by the first row of the search test and kept for the following rows, so the search
    // events are written only once.
    JournalStore searchStore_ { QStringLiteral("search") };

private slots:
    // Slot indexes here are 0-based, while the texts count from 1: index 2 is "Czujka nr 3" and
    // index 0 is "Sygnalizator nr 1".
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Detector 3 is the kitchen's; siren 1 is there without a name.
        WriteSerial(KitchenSerial, memory_.ConfigImage, ControllerMemory::SlotAddress(KindDetector, 2));
        // Sets the model byte of detector index 2. The radio-event test only fixes the text around
        // its "Typ: " part.
        memory_.ConfigImage[size_t(Mem::DetectorModels + 2)] = 2;
        names_.SetName(KindDetector, KitchenSerial, QStringLiteral("Kuchnia"));
        // The siren gets serial 777 but no name, so its events expect an empty device name.
        WriteSerial(777, memory_.ConfigImage, ControllerMemory::SlotAddress(KindSiren, 0));
    }

    void statusSequence_data()
    {
        // Each row lists the replies fed in order and the described events expected. Every row
        // except the refused one starts with Connected.
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<QStringList>("expected");
        const QString connected = ev(JournalCode::Connected, QString::fromUtf8("Połączono"));
        const QString kitchen = QString::fromUtf8("Czujka nr 3, \"Kuchnia\": ");

        QTest::newRow("a quiet controller connects")
            << Replies { quiet(), quiet() } << QStringList { connected };
        StatusReply on = quiet();
        // Output bits are active-low: 0xFB clears bit 2 alone and reads as OUT3 on. The second on
        // in the row is a repeat and yields nothing.
        on.outputBits = 0xFB;
        QTest::newRow("an output on and off, repeats ignored")
            << Replies { quiet(), on, on, quiet() }
            << QStringList { connected, ev(JournalCode::OutputOn, QString::fromUtf8("OUT3: załączone")),
                   ev(JournalCode::OutputOff, QString::fromUtf8("OUT3: wyłączone")) };
        StatusReply atStart = quiet();
        atStart.outputBits = 0xFE;
        // Input bits are taken the other way round: bit 1 set reads as IN2 violated. Everything
        // already on is reported right after Connected.
        atStart.inputBits = 0x02;
        atStart.tamper = 1;
        QTest::newRow("what is on at connection")
            << Replies { atStart }
            << QStringList { connected, ev(JournalCode::OutputOn, QString::fromUtf8("OUT1: załączone")),
                   ev(JournalCode::InputOn, QStringLiteral("IN2: naruszone")),
                   ev(JournalCode::ControllerTamperOpen, QStringLiteral("TMP: otwarty")) };
        StatusReply flags = quiet();
        // Index 1 of the masks is detector kind 1 and bit 2 is slot 2, which the expected devEv
        // rows confirm as the kitchen detector.
        flags.tamperMask[1] = 1u << 2;
        flags.ftbMask[1] = 1u << 2;
        // ftr starts as a copy of flags, so the battery flag stays set while tamper clears and
        // link trouble sets.
        StatusReply ftr = flags;
        ftr.tamperMask[1] = 0;
        ftr.ftrMask[1] = 1u << 2;
        // Within one reply the order is tamper, then battery, then link: the flags reply sets
        // tamper and battery; ftr clears tamper and sets link; the last quiet clears battery and
        // then link.
        QTest::newRow("a named detector's flags set and cleared")
            << Replies { quiet(), flags, ftr, quiet() }
            << QStringList { connected,
                   devEv(JournalCode::DeviceTamperSet, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QString::fromUtf8("sabotaż naruszony")),
                   devEv(JournalCode::BatterySet, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QString::fromUtf8("FTB: słaba bateria")),
                   devEv(JournalCode::DeviceTamperCleared, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QString::fromUtf8("sabotaż OK")),
                   devEv(JournalCode::LinkTroubleSet, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QString::fromUtf8("FTR: brak łączności")),
                   devEv(JournalCode::BatteryCleared, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QStringLiteral("FTB: bateria OK")),
                   devEv(JournalCode::LinkTroubleCleared, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"),
                       kitchen + QString::fromUtf8("FTR: łączność OK")) };
        StatusReply memory = quiet();
        // Bit 0 of the own tamper memory belongs to siren slot 0, as the expected event shows.
        memory.tamperMemoryOwn = 0x01;
        QTest::newRow("a siren's tamper memory")
            << Replies { quiet(), memory }
            << QStringList { connected,
                   devEv(JournalCode::TamperMemorySet, 3, 0, 777, QString(),
                       QString::fromUtf8("Sygnalizator nr 1: pamięć sabotażu")) };
        StatusReply alarm = quiet(), stopped = quiet(), stillAlarm = quiet();
        // 0x23 is reported as an alarm. Going back to quiet's 0x03 is reported as OK (Czuwa), so
        // there are two siren events for four replies.
        alarm.sirens[0] = 0x23;
        stillAlarm.sirens[0] = 0x33; // the stop bit alone says nothing new
        QTest::newRow("a siren's state by its text")
            << Replies { quiet(), alarm, stillAlarm, stopped }
            << QStringList { connected,
                   devEv(JournalCode::SirenState, 3, 0, 777, QString(),
                       QStringLiteral("Sygnalizator nr 1: Sygnalizuje alarm")),
                   devEv(JournalCode::SirenState, 3, 0, 777, QString(),
                       QStringLiteral("Sygnalizator nr 1: OK (Czuwa)")) };
        Replies supply;
        // Seven replies yield exactly one SupplyLow and one SupplyNormal. Readings that wander
        // around the threshold after the first drop, and the final 186, add nothing.
        for (uint16_t raw : { 186, 148, 150, 152, 148, 153, 186 }) {
            supply << quiet();
            supply.last().supplyRaw = raw;
        }
        QTest::newRow("supply low and back, not flickering at the level")
            << supply
            << QStringList { connected,
                   ev(JournalCode::SupplyLow, QStringLiteral("Zasilanie: 11.0V (za niskie)")),
                   ev(JournalCode::SupplyNormal, QStringLiteral("Zasilanie: 11.3V (w normie)")) };
        StatusReply radio = quiet();
        // The first two bytes name kind 1 and slot 2, the kitchen detector, and the third is its
        // event.
        radio.radioEvent = { 1, 2, 0x02 };
        // Two identical radio replies give two events: unlike state changes, radio events are
        // reported per reply, not per change.
        QTest::newRow("every reply that carries a radio event")
            << Replies { radio, radio }
            << QStringList { connected,
                   devEv(JournalCode::RadioEvent, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"), QString()),
                   devEv(
                       JournalCode::RadioEvent, 1, 2, KitchenSerial, QStringLiteral("Kuchnia"), QString()) };
        StatusReply other = quiet(5151);
        // A change of serial counts as a new connection, so Connected appears twice.
        QTest::newRow("another controller on the line")
            << Replies { quiet(), other } << QStringList { connected, connected };
        StatusReply old = quiet();
        old.version[3] = '3'; // 1.03: not supported
        // An unsupported version yields nothing at all, not even Connected.
        QTest::newRow("a firmware the program refuses") << Replies { old } << QStringList {};
    }

    void statusSequence()
    {
        QFETCH(Replies, replies);
        QFETCH(QStringList, expected);
        Sink sink;
        qint64 now = T0;
        // The clock advances by one ms per reading, so every time read differs and none is below
        // T0.
        JournalRecorder rec(sink, memory_, names_, [&now] { return now++; });
        for (const StatusReply& r : replies)
            rec.status(r);
        QStringList got = describe(sink.events);
        // Radio events are checked for their device here and their words below.
        for (QString& g : got)
            if (g.startsWith(QString::number(int(JournalCode::RadioEvent)) + QLatin1Char(' ')))
                g = g.left(g.indexOf(QLatin1Char('|')) + 1);
        QCOMPARE(got, expected);
        // Every event must belong to a controller that actually answered, which catches events
        // tagged with a stale serial after a change of controller.
        QSet<uint32_t> serials;
        for (const StatusReply& r : replies)
            serials.insert(r.serial);
        for (const JournalEvent& e : sink.events) {
            QVERIFY(serials.contains(e.controller));
            QVERIFY(e.timeMs >= T0);
        }
    }

    void radioEventInThePanelsWords()
    {
        Sink sink;
        JournalRecorder rec(sink, memory_, names_, [] { return T0; });
        StatusReply radio = quiet();
        radio.radioEvent = { 1, 2, 0x02 };
        rec.status(radio);
        // One reply gives Connected as event 0 and the radio event as event 1.
        QCOMPARE(sink.events.size(), size_t(2));
        const QString text = sink.events[1].text;
        // Only the start and the end are fixed; the type words between them are not compared.
        QVERIFY2(text.startsWith(QString::fromUtf8("Czujka nr 3, \"Kuchnia\" Typ: ")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(", Naruszenie")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char('\n')));
    }

    void linkLostOnceAndConnectedAgain()
    {
        Sink sink;
        JournalRecorder rec(sink, memory_, names_, [] { return T0; });
        // An empty STATupdate means no answer. Before any connection it yields nothing; after one,
        // two in a row yield a single LinkLost.
        rec.STATupdate(ShortBytes()); // start-up: nothing was connected
        rec.status(quiet());
        rec.STATupdate(ShortBytes());
        rec.STATupdate(ShortBytes());
        rec.status(quiet());
        QCOMPARE(describe(sink.events),
            (QStringList { ev(JournalCode::Connected, QString::fromUtf8("Połączono")),
                ev(JournalCode::LinkLost, QString::fromUtf8("Brak połączenia")),
                ev(JournalCode::Connected, QString::fromUtf8("Połączono")) }));
    }

    void levelSamplesReducedPerMinute()
    {
        Sink sink;
        // With T0 already on a minute boundary this equals T0.
        qint64 now = T0 - T0 % 60000; // the start of a minute
        JournalRecorder rec(sink, memory_, names_, [&now] { return now; });
        rec.status(quiet());
        // First sight: only the newest sample counts (the ring may be old).
        rec.levels(levelReply(2, { 50, 90, 90, 0 }));
        rec.levels(levelReply(2, { 50, 90, 90, 0 })); // the same ring again: nothing new
        now += 1000;
        // The index moved from 0 to 1, so only byte 1, 70, is new.
        rec.levels(levelReply(2, { 50, 70, 90, 1 })); // one new sample
        now += 1000;
        // Index 1 to 0 passes through 2, so byte 2 (80) and byte 0 (60) are new.
        rec.levels(levelReply(2, { 60, 70, 80, 0 })); // two new: 80, then 60
        QVERIFY(sink.levels.empty());
        now += 60000; // the next minute closes the first
        // The same ring adds no sample, but the later clock closes the first minute.
        rec.levels(levelReply(2, { 60, 70, 80, 0 }));
        QCOMPARE(sink.levels.size(), size_t(1));
        const JournalLevelRow r = sink.levels[0];
        QCOMPARE(r.controller, Serial);
        QCOMPARE(r.deviceKind, 1);
        QCOMPARE(r.slot, 2);
        QCOMPARE(r.deviceSerial, KitchenSerial);
        QCOMPARE(r.minute, (T0 - T0 % 60000) / 60000);
        // Four samples: 50, 70, 80 and 60, giving a minimum of 50, a maximum of 80 and a sum of
        // 260.
        QCOMPARE(r.count, 4);
        QCOMPARE(r.min, 50);
        QCOMPARE(r.max, 80);
        QCOMPARE(r.sum, qint64(50 + 70 + 80 + 60));
        // A whole new ring under the same index counts three samples; the
        // minute open at a lost link is handed over then.
        rec.levels(levelReply(2, { 40, 41, 42, 0 }));
        rec.STATupdate(ShortBytes());
        QCOMPARE(sink.levels.size(), size_t(2));
        QCOMPARE(sink.levels[1].count, 3);
        // 40 + 41 + 42 = 123 from three samples, none of them skipped as already seen.
        QCOMPARE(sink.levels[1].sum, qint64(123));
        // A ring without samples (index above 2) gives none.
        rec.status(quiet());
        rec.levels(levelReply(2, { 0, 0, 0, 0xFF }));
        // Nothing is open, so closing the levels adds no row.
        rec.finishLevels();
        QCOMPARE(sink.levels.size(), size_t(2));
    }

    // The text index answers, and a scan of every event would find exactly
    // the same rows, for every kind of query: indexed lengths and too short
    // ones, letters in either case, Polish letters, and characters that mean
    // something to LIKE or to the index's own query language.
    void searchFindsWhatAScanFinds_data()
    {
        QTest::addColumn<QString>("search");
        // Counts follow from the events written in searchFindsWhatAScanFinds. "kuchnia" is 4
        // because rows 1, 6, 11 and 16 carry kitchen names; "bateria" is 2 because "baterii" does
        // not contain it.
        QTest::addColumn<int>("expected"); // rows a scan finds, so the table shows what it tests
        QTest::addColumn<QString>("device"); // the device filter beside the search
        const auto row = [](const char* name, const QString& search, int expected, const char* device = "") {
            QTest::newRow(name) << search << expected << QString::fromUtf8(device);
        };
        row("word", QStringLiteral("bateria"), 2);
        row("other case", QStringLiteral("BATERIA"), 2);
        row("in the device name", QStringLiteral("kuchnia"), 4);
        row("spaces around", QStringLiteral("  bateria "), 2);
        row("whole text", QString::fromUtf8("FTB: słaba bateria"), 1);
        row("polish lower", QString::fromUtf8("łąka"), 3);
        row("polish upper", QString::fromUtf8("ŁĄKA"), 3);
        row("polish mixed", QString::fromUtf8("Łąka"), 3);
        row("polish trigram", QString::fromUtf8("ącz"), 2);
        row("polish capitals in a word", QString::fromUtf8("ZAŁĄCZON"), 2);
        row("polish name in lower case", QString::fromUtf8("łazienka"), 1);
        row("polish name in capitals", QString::fromUtf8("ŻURAW"), 1);
        // Without the ł the name is not found: the search does not fold diacritics away.
        row("diacritics still count", QStringLiteral("lazienka"), 0);
        row("one letter", QStringLiteral("o"), 7);
        row("one polish letter", QString::fromUtf8("ł"), 7);
        row("one polish capital", QString::fromUtf8("Ł"), 7);
        row("two letters", QStringLiteral("Ni"), 4);
        row("kelvin sign", QStringLiteral("k"), 10);
        row("long s", QStringLiteral("S"), 4);
        row("dotted capital i", QStringLiteral("i"), 9);
        row("two polish", QString::fromUtf8("ąc"), 2);
        row("two polish capitals", QString::fromUtf8("ĄC"), 2);
        row("percent", QStringLiteral("50%"), 1);
        row("percent alone", QStringLiteral("%"), 1);
        row("underscore", QStringLiteral("a_b"), 1);
        row("underscore alone", QStringLiteral("_"), 1);
        row("backslash", QStringLiteral("C:\\x"), 1);
        row("double quotes", QStringLiteral("\"duży\""), 1);
        row("one double quote", QStringLiteral("\""), 1);
        row("quote in the middle", QStringLiteral("y\" S"), 1);
        row("single quote", QStringLiteral("O'Brien"), 1);
        row("star", QStringLiteral("OUT*"), 1);
        // The index's own syntax is taken as text: "OUT1*" occurs in no text, so it finds 0.
        row("prefix syntax", QStringLiteral("OUT1*"), 0);
        row("column syntax", QStringLiteral("text:OUT"), 0);
        row("operators", QStringLiteral("OUT AND bateria"), 0);
        row("near", QStringLiteral("NEAR(a b)"), 1);
        row("minus and caret", QStringLiteral("-^x"), 1);
        row("sql", QStringLiteral("x'); DROP TABLE events; --"), 0);
        row("repeated trigrams", QStringLiteral("aaaa"), 1);
        row("found nowhere", QStringLiteral("nic takiego"), 0);
        // Text and device name are searched separately; no single field holds both words.
        row("spanning text and name", QStringLiteral("bateria Kuchnia"), 0);
        row("device by name", QString(), 4, "kuchnia");
        row("device, polish in lower case", QString(), 1, "łazienka");
        row("device, polish in capitals", QString(), 1, "ŁAZIENKA");
        row("device, short", QString(), 1, "ż");
        row("device and search", QStringLiteral("rf"), 1, "żuraw");
        row("device by serial", QString(), 1, "1234590");
    }

    void searchFindsWhatAScanFinds()
    {
        QFETCH(QString, search);
        QFETCH(int, expected);
        QFETCH(QString, device);
        // Later rows reuse the open store and its rows, so the checks below compare ids from one
        // shared file.
        JournalStore& store = searchStore_;
        if (!store.isOpen()) {
            QVERIFY2(store.open(dir_.filePath(QStringLiteral("search.db"))), qPrintable(store.error()));
            std::vector<JournalEvent> events;
            const char* const texts[] = { "OUT1: załączone", "FTB: słaba bateria", "Sabotaż: załączony",
                "Łąka", "łąka", "ŁĄKA", "poziom 50% baterii", "poziom 50 baterii", "a_b", "axb", "C:\\x",
                "C:xx", "\"duży\" salon", "O'Brien", "OUT* gwiazdka", "NEAR(a b)", "-^x", "aaa aaa", "aaaaa",
                "bateria" };
            for (int i = 0; i < int(std::size(texts)); ++i) {
                JournalEvent e = eventAt(T0 + i, QString::fromUtf8(texts[i]));
                // Rows 1, 6, 11 and 16 get devices, each with a serial of KitchenSerial + i; row 1
                // is named "Kuchnia" and the others "Kuchnia i".
                if (i % 5 == 1) {
                    e.deviceKind = 1;
                    e.slot = i;
                    e.deviceSerial = KitchenSerial + uint32_t(i);
                    e.deviceName = i == 1 ? QStringLiteral("Kuchnia") : QStringLiteral("Kuchnia %1").arg(i);
                }
                events.push_back(e);
            }
            // Letters outside ASCII whose case folds to k and s, and one that does not fold to i.
            for (const char* text : { "\u212A", "\u017F", "\u0130" })
                events.push_back(eventAt(T0 + qint64(events.size()), QString::fromUtf8(text)));
            for (const char* name : { "Łazienka", "ŻURAW" }) {
                JournalEvent e = eventAt(T0 + qint64(events.size()), QStringLiteral("RF"));
                e.deviceKind = 1;
                e.slot = int(events.size());
                e.deviceSerial = KitchenSerial + uint32_t(events.size());
                e.deviceName = QString::fromUtf8(name);
                events.push_back(e);
            }
            // One write holds all 25 events: 20 texts, three single letters and two RF rows with
            // Polish device names.
            QCOMPARE(store.write(events, {}), JournalStore::WriteResult::Ok);
        }
        const QSqlDatabase db = store.database();
        const QList<qint64> scan = scanIds(db, search, device);
        QCOMPARE(scan.size(), expected);
        JournalFilter filter;
        filter.search = search;
        filter.device = device;
        // One page large enough for all rows must give the same ids, in the same order, as the
        // scan.
        QCOMPARE(pageIds(db, filter, 1000), scan);
        // Page by page, as the page fetches: each continues where the last ended.
        QCOMPARE(pageIds(db, filter, 1), scan);
        // New events above what is shown.
        const std::vector<JournalRow> newer
            = JournalQuery::Newer(db, filter, scan.isEmpty() ? 0 : scan.last(), 1000);
        QCOMPARE(qsizetype(newer.size()), std::max<qsizetype>(0, scan.size() - 1));
        // With another filter beside it: the events from the eleventh on.
        filter.fromMs = T0 + 10;
        QList<qint64> later;
        for (qint64 id : scan)
            if (id > 10)
                later << id;
        QCOMPARE(pageIds(db, filter, 2), later);
    }

    // A device filter takes '%' and '_' as the characters they are, like the search.
    void deviceFilterTakesWildcardsAsText()
    {
        JournalStore store(QStringLiteral("devicewild"));
        QVERIFY2(store.open(dir_.filePath(QStringLiteral("devicewild.db"))), qPrintable(store.error()));
        std::vector<JournalEvent> events;
        for (const char* name : { "Czujka_1", "CzujkaX1", "Brama 100%", "Brama 1000" }) {
            JournalEvent e = eventAt(T0 + qint64(events.size()));
            e.deviceKind = 1;
            e.slot = int(events.size());
            e.deviceSerial = KitchenSerial + uint32_t(events.size());
            e.deviceName = QString::fromUtf8(name);
            events.push_back(e);
        }
        QCOMPARE(store.write(events, {}), JournalStore::WriteResult::Ok);
        const auto names = [&](const QString& device) {
            JournalFilter f;
            f.device = device;
            QStringList out;
            for (const JournalRow& r : JournalQuery::Page(store.database(), f, 0, 100))
                out << r.event.deviceName;
            return out;
        };
        // If '_' matched any character, "a_1" would also find CzujkaX1; if '%' matched anything,
        // "100%" would also find "Brama 1000".
        QCOMPARE(names(QStringLiteral("a_1")), QStringList { QStringLiteral("Czujka_1") });
        QCOMPARE(names(QStringLiteral("100%")), QStringList { QStringLiteral("Brama 100%") });
    }

    void retentionRemovesExactlyWhatIsOlder()
    {
        const QString path = dir_.filePath(QStringLiteral("retention.db"));
        JournalStore store(QStringLiteral("retention"));
        QVERIFY2(store.open(path), qPrintable(store.error()));
        // A row at exactly the cutoff stays: prune removes only times below it, as the kept cutoff
        // and cutoff + 1 show.
        const qint64 cutoff = T0;
        std::vector<JournalEvent> events { eventAt(cutoff - 86400000, QStringLiteral("old")),
            eventAt(cutoff - 1, QStringLiteral("old")), eventAt(cutoff, QStringLiteral("new")),
            eventAt(cutoff + 1, QStringLiteral("new")) };
        // Minute rows: one wholly before the cutoff, one holding it, one after.
        const qint64 m = cutoff / 60000;
        std::vector<JournalLevelRow> levels;
        for (qint64 minute : { m - 1, m, m + 1 })
            levels.push_back({ Serial, 1, 2, KitchenSerial, minute, 50, 60, 110, 2 });
        QCOMPARE(store.write(events, levels), JournalStore::WriteResult::Ok);
        QVERIFY(store.prune(cutoff));
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("SELECT time_ms FROM events ORDER BY time_ms")));
        QList<qint64> left;
        while (q.next())
            left << q.value(0).toLongLong();
        QCOMPARE(left, (QList<qint64> { cutoff, cutoff + 1 }));
        QVERIFY(q.exec(QStringLiteral("SELECT minute FROM levels ORDER BY minute")));
        QList<qint64> minutes;
        while (q.next())
            minutes << q.value(0).toLongLong();
        // Minute m starts exactly at the cutoff, so it stays with m + 1, and only m - 1 goes.
        QCOMPARE(minutes, (QList<qint64> { m, m + 1 }));
        // The text index lets go of them too, not just hides them.
        QVERIFY(textIndexIntact(store.database()));
        // A phrase query for the removed text must find no row in the index itself.
        QVERIFY(q.exec(QStringLiteral("SELECT rowid FROM events_text WHERE events_text MATCH '\"old\"'")));
        QVERIFY(!q.next());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM events_text WHERE events_text MATCH '\"new\"'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void aMinuteWrittenTwiceIsMerged()
    {
        JournalStore store(QStringLiteral("merge"));
        QVERIFY2(store.open(dir_.filePath(QStringLiteral("merge.db"))), qPrintable(store.error()));
        QCOMPARE(store.write({}, { { Serial, 1, 2, KitchenSerial, 100, 50, 60, 110, 2 } }),
            JournalStore::WriteResult::Ok);
        // The same minute and device twice: min 40, max 60, sum 110 + 95 = 205 and count 2 + 2 =
        // 4, in one row.
        QCOMPARE(store.write({}, { { Serial, 1, 2, KitchenSerial, 100, 40, 55, 95, 2 } }),
            JournalStore::WriteResult::Ok);
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("SELECT min, max, sum, count FROM levels")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 40);
        QCOMPARE(q.value(1).toInt(), 60);
        QCOMPARE(q.value(2).toInt(), 205);
        QCOMPARE(q.value(3).toInt(), 4);
        QVERIFY(!q.next());
    }

    void anOlderSchemaIsMigrated_data()
    {
        QTest::addColumn<int>("version");
        // One row for each schema older than the current one.
        for (int v = 1; v < JournalStore::SchemaVersion; ++v)
            QTest::addRow("from %d", v) << v;
    }

    void anOlderSchemaIsMigrated()
    {
        QFETCH(int, version);
        const QString path = dir_.filePath(QStringLiteral("old%1.db").arg(version));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // Builds the file in the old schema of that version, then checks that the version
            // reads back.
            QVERIFY(JournalStore::Migrate(db, version));
            QCOMPARE(JournalStore::Version(db), version);
            QSqlQuery q(db);
            // The first row gives no device columns; after migration its device_kind reads -1.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO events (time_ms, controller, category, code, text)"
                                          " VALUES (5, 4242, 1, 1, 'OUT1: załączone')")));
            QVERIFY(
                q.exec(QStringLiteral("INSERT INTO events (time_ms, controller, category, code, device_kind,"
                                      " slot, device_serial, device_name, text)"
                                      " VALUES (6, 4242, 3, 10, 1, 2, 1234567, 'Kuchnia', 'x')")));
            db.close();
        }
        // The scope above ended first, so no QSqlDatabase copy of "old" is alive when the
        // connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        JournalStore store(QStringLiteral("migrated"));
        QVERIFY2(store.open(path), qPrintable(store.error()));
        // A migrated file is kept in place, not set aside.
        QVERIFY(store.setAsideName().isEmpty());
        QSqlDatabase db = store.database();
        QCOMPARE(JournalStore::Version(db), JournalStore::SchemaVersion);
        QCOMPARE(count(db, QStringLiteral("events")), 2);
        // The device filter finds devices of events written before it existed.
        if (version < 2)
            QCOMPARE(count(db, QStringLiteral("devices WHERE serial = 1234567 AND name = 'Kuchnia'")), 1);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT device_kind, text FROM events ORDER BY id")) && q.next());
        QCOMPARE(q.value(0).toInt(), -1);
        QCOMPARE(q.value(1).toString(), QString::fromUtf8("OUT1: załączone"));
        // The migrated file must accept new events and level rows like a new one.
        QCOMPARE(store.write({ eventAt(T0) }, { { Serial, 1, 2, KitchenSerial, 7, 50, 60, 110, 2 } }),
            JournalStore::WriteResult::Ok);
        QCOMPARE(count(db, QStringLiteral("levels")), 1);
        // The events from before the text index are in it.
        QVERIFY(textIndexIntact(db));
        // "ZAłącz" in mixed case matches only the first row's text, and "kuchnia" matches only the
        // second row's device name.
        for (const char* part : { "ZAłącz", "kuchnia" }) {
            JournalFilter f;
            f.search = QString::fromUtf8(part);
            QCOMPARE(pageIds(db, f, 10), scanIds(db, f.search));
            QCOMPARE(pageIds(db, f, 10).size(), 1);
        }
    }

    void aDamagedFileIsSetAsideAndANewOneStarted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(JournalStore::FileName());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of one repeated value, which does not open as a database, so open sets it
        // aside.
        const QByteArray garbage(8192, '\x5A');
        f.write(garbage);
        f.close();
        JournalStore store(QStringLiteral("damaged"));
        QVERIFY2(store.open(path), qPrintable(store.error()));
        const QString aside = store.setAsideName();
        QVERIFY(!aside.isEmpty());
        QVERIFY2(QFileInfo(aside).fileName().startsWith(QStringLiteral("journal-"))
                && aside.endsWith(QStringLiteral(".damaged.db")),
            qPrintable(aside));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The set-aside file holds the original bytes unchanged.
        QCOMPARE(kept.readAll(), garbage);
        QCOMPARE(store.write({ eventAt(T0) }, {}), JournalStore::WriteResult::Ok);
        QCOMPARE(count(store.database(), QStringLiteral("events")), 1);
    }

    void aNewerProgramsFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(JournalStore::FileName());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // 99 is taken here as newer than this program's schema: open refuses, and nothing is
            // renamed or created beside the file.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        JournalStore store(QStringLiteral("newer2"));
        QVERIFY(!store.open(path));
        QVERIFY(store.setAsideName().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { JournalStore::FileName() });
    }

    void aFullDiskStopsWritingAndSaysSo()
    {
        JournalStore store(QStringLiteral("full"));
        QVERIFY(store.open(dir_.filePath(QStringLiteral("full.db"))));
        // The file may grow to 8 pages only, far below what 2000 texts of 200 characters need.
        QSqlQuery(store.database()).exec(QStringLiteral("PRAGMA max_page_count = 8"));
        std::vector<JournalEvent> many(2000, eventAt(T0, QString(200, QLatin1Char('x'))));
        QCOMPARE(store.write(many, {}), JournalStore::WriteResult::DiskFull);
        // Nothing of the refused batch stays.
        QCOMPARE(count(store.database(), QStringLiteral("events")), 0);
    }

    void theJournalWritesInTheBackground()
    {
        const QString path = dir_.filePath(QStringLiteral("threaded.db"));
        {
            Journal journal(path);
            QSignalSpy committed(&journal, &Journal::committed);
            // Five events more than a batch, so one batch goes out as soon as it fills and the
            // rest waits for waitWritten.
            for (int i = 0; i < Journal::BatchSize + 5; ++i)
                journal.add(eventAt(T0 + i));
            journal.addLevels({ Serial, 1, 2, KitchenSerial, 100, 50, 60, 110, 2 });
            journal.waitWritten();
            QVERIFY(committed.count() >= 2); // a full batch at once, the rest on flush
            QVERIFY(journal.writing());
        }
        // Opened after the Journal's scope has ended, so all of its rows must be in the file.
        JournalStore reader(QStringLiteral("threaded-reader"));
        QVERIFY(reader.openReadOnly(path));
        QCOMPARE(count(reader.database(), QStringLiteral("events")), Journal::BatchSize + 5);
        QCOMPARE(count(reader.database(), QStringLiteral("levels")), 1);
    }

    void aStalledWriterHoldsAtMostItsCap()
    {
        const QString path = dir_.filePath(QStringLiteral("stalled.db"));
        Journal journal(path);
        // Writes one event before the stall; it accounts for the 1 in the upper bound below.
        journal.add(eventAt(T0));
        journal.waitWritten();
        const int total = 3 * Journal::MaxQueued;
        const int cap = Journal::MaxQueued + Journal::MaxHandedOver;
        QSignalSpy notice(&journal, &Journal::notice);
        {
            // A slow disk: the writer thread is busy until released.
            QSemaphore disk;
            QObject inWriter;
            // Moved onto the Journal's own thread, the queued lambda runs there and blocks it on
            // the semaphore until release.
            inWriter.moveToThread(journal.findChild<QThread*>());
            QMetaObject::invokeMethod(&inWriter, [&disk] { disk.acquire(); });
            int most = 0;
            for (int i = 1; i <= total; ++i) {
                journal.add(eventAt(T0 + i, QString::number(i)));
                if (i % 1000 == 0)
                    QCoreApplication::processEvents();
                most = std::max(most, journal.held());
            }
            QVERIFY2(most <= cap, qPrintable(QString::number(most)));
            disk.release();
            journal.waitWritten();
        }
        journal.waitWritten();
        QVERIFY(journal.writing());
        QCOMPARE(journal.held(), 0);
        JournalStore reader(QStringLiteral("stalled-reader"));
        QVERIFY(reader.openReadOnly(path));
        const qint64 kept = count(reader.database(), QStringLiteral("events"));
        // At the cap the oldest tenth goes at once.
        QVERIFY2(kept <= 1 + cap && kept >= Journal::MaxQueued * 9 / 10, qPrintable(QString::number(kept)));
        // What was dropped is told, once.
        QCOMPARE(notice.count(), 1);
        // What was dropped is the oldest: the newest is there.
        QSqlQuery q(reader.database());
        QVERIFY(q.exec(QStringLiteral("SELECT max(time_ms) FROM events")) && q.next());
        // The last event added, T0 + total, is kept, so the drops came from the oldest end.
        QCOMPARE(q.value(0).toLongLong(), T0 + total);
    }

    void aBusyFileIsWaitedFor()
    {
        // A second window on the same journal holds the file longer than the
        // writer waits: the rows wait and go in later, the journal stays on.
        const QString path = dir_.filePath(QStringLiteral("busy.db"));
        Journal journal(path);
        journal.add(eventAt(T0, QStringLiteral("0")));
        journal.waitWritten();
        QSignalSpy notice(&journal, &Journal::notice);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery hold(other);
            // An exclusive transaction on another connection keeps the writer out until COMMIT.
            QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            journal.add(eventAt(T0 + 1, QStringLiteral("1")));
            journal.flush();
            // The notice must arrive while the file is still held, within 15 s.
            QTRY_COMPARE_WITH_TIMEOUT(notice.count(), 1, 15000);
            QVERIFY(journal.writing());
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));
            hold.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        journal.add(eventAt(T0 + 2, QStringLiteral("2")));
        journal.flush();
        journal.waitWritten();
        QVERIFY(journal.writing());
        // Still one notice after the file is free again: the successful write adds none.
        QCOMPARE(notice.count(), 1);
        JournalStore reader(QStringLiteral("busy-reader"));
        QVERIFY(reader.openReadOnly(path));
        QSqlQuery q(reader.database());
        QVERIFY(q.exec(QStringLiteral("SELECT text FROM events ORDER BY id")));
        QStringList texts;
        while (q.next())
            texts << q.value(0).toString();
        // Event 1, held back during the lock, goes in before event 2 and in its order.
        QCOMPARE(texts, QStringList({ "0", "1", "2" }));
    }

    void aJournalThatCannotBeMadeSaysSoOnce()
    {
        QTemporaryDir dir;
        // A file where its folder should be.
        QFile blocker(dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath(QStringLiteral("blocked/journal.db"));
        Journal journal(path);
        QSignalSpy notice(&journal, &Journal::notice);
        journal.add(eventAt(T0));
        journal.waitWritten();
        QCOMPARE(notice.count(), 1);
        QVERIFY(!journal.writing());
        journal.add(eventAt(T0));
        journal.waitWritten();
        // The second add does not repeat the notice.
        QCOMPARE(notice.count(), 1);
    }

    void aKilledWriterLeavesEveryCommittedBatch_data()
    {
        QTest::addColumn<int>("batch");
        QTest::addColumn<bool>("midBatch");
        QTest::newRow("between batches") << 50 << false;
        // 200000 events per batch keep a batch's transaction open long enough to kill the child
        // inside it.
        QTest::newRow("in the middle of a batch") << 200000 << true;
    }

    void aKilledWriterLeavesEveryCommittedBatch()
    {
        QFETCH(int, batch);
        QFETCH(bool, midBatch);
        QTemporaryDir dir;
        const QString path = dir.filePath(JournalStore::FileName());
        QProcess child;
        // The child is this executable again; main routes --writer with a path and a batch size to
        // runWriter.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--writer"), path, QString::number(batch) });
        QVERIFY(child.waitForStarted());
        int committed = 0;
        QByteArray buffer;
        QElapsedTimer clock;
        clock.start();
        bool killed = false;
        while (!killed && clock.elapsed() < 60000) {
            child.waitForReadyRead(100);
            buffer += child.readAllStandardOutput();
            int nl;
            // Output can arrive in pieces, so only whole lines are taken off the buffer and the
            // rest waits for more.
            while (!killed && (nl = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 1);
                if (line.startsWith("C "))
                    committed = line.mid(2).toInt();
                // Mid-batch: once the second batch has begun, give it a moment
                // inside its transaction; between: after a few commits.
                if ((midBatch && line == "S 2") || (!midBatch && committed >= 5)) {
                    if (midBatch)
                        QThread::msleep(150);
                    child.kill(); // SIGKILL
                    killed = true;
                }
            }
            // If the child stops by itself, its standard error becomes the failure message.
            QVERIFY2(child.state() == QProcess::Running || killed, child.readAllStandardError().constData());
        }
        QVERIFY(killed);
        child.waitForFinished();
        if (midBatch)
            QCOMPARE(committed, 1); // the second batch was still open
        JournalStore store(QStringLiteral("after-kill"));
        QVERIFY2(store.open(path), qPrintable(store.error()));
        // A killed writer must leave a file that opens as it is, not one set aside as damaged.
        QVERIFY(store.setAsideName().isEmpty());
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        const qint64 rows = count(store.database(), QStringLiteral("events"));
        // Every committed batch whole, and no part of an open one.
        QVERIFY2(rows >= qint64(committed) * batch, qPrintable(QString::number(rows)));
        // Batches go in whole or not at all, so the row count is always a multiple of the batch
        // size.
        QCOMPARE(rows % batch, 0);
        if (midBatch)
            QCOMPARE(rows, qint64(batch));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly four arguments, with --writer first, make this process the child. Anything else runs
    // the tests, with QCoreApplication already built for both.
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]).toInt());
    TestJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
