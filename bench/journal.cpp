// The journal's costs: what recording a status reply adds to the status
// cycle, what a batch costs the writer thread, and how fast a journal of a
// million events opens and answers the page's filters, the search among
// them through the text index (and the short searches it leaves to a scan).
//   bench_journal [events]   (default 1000000; the file goes to a temporary folder)
#include "journal/journal.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "journal/journalquery.h"
#include "journal/journalrecorder.h"
#include "journal/journalstore.h"
#include "protocol/catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
// A sink that only counts what the recorder hands it, so part 1 times the recorder's own work with
// no store behind it; the event count divided by the number of replies becomes eventsPerReply,
// which part 1b uses.
struct CountingSink : JournalSink {
    qint64 events = 0, levels = 0;
    void add(const JournalEvent&) override { ++events; }
    void addLevels(const JournalLevelRow&) override { ++levels; }
};

// Builds a status reply that differs from the previous one only in its uptime, except on every
// fiftieth call, where outputBits also changes: i = 100 gives ~2, that is 0xFD, and i = 101 leaves
// outputBits as StatusReply constructs it.
StatusReply reply(int i)
{
    StatusReply r;
    r.serial = 4242;
    const char v[] = "1.02 2016-05-20";
    // Copies the 15 characters of the text without its terminating null, so version must hold at
    // least 15 bytes.
    std::copy(v, v + 15, r.version.begin());
    r.supplyRaw = 186;
    r.radioEvent = { 0xFF, 0xFF, 0xFF };
    r.sirens = { 0x03, 0, 0, 0 };
    r.uptimeSeconds = uint32_t(i);
    // Something changes every fiftieth reply, as on a busy site.
    if (i % 50 == 0)
        r.outputBits = uint8_t(~(i / 50));
    return r;
}

// A Levels1 reply of 97 bytes: the command byte, then four bytes for each of 24 detectors. Only
// the fourth byte of each group varies, stepping every ten calls through 0, 1 and 2: i = 0..9 give
// 0, i = 10..19 give 1, and i = 30 gives 0 again.
ShortBytes levels(int i)
{
    ShortBytes p { Cmd::Levels1 };
    for (int d = 0; d < 24; ++d) {
        const uint8_t n = uint8_t((i / 10) % 3);
        p.append({ uint8_t(50 + d), uint8_t(60 + d), uint8_t(70 + d), n });
    }
    return p;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only part 3 uses this count; parts 1, 1b and 2 have fixed counts of their own.
    const qint64 total = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const ControllerIdentity identity;
    ControllerMemory memory(identity);
    NamesStore names;
    double eventsPerReply = 0;

    // 1. The status cycle's share: a status reply and its two level replies.
    {
        CountingSink sink;
        // Every call of the clock lambda returns 250 ms more than the one before, so the recorded
        // timestamps do not depend on the machine's clock.
        qint64 now = 1'800'000'000'000;
        JournalRecorder rec(sink, memory, names, [&now] { return now += 250; });
        const int n = 200000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            rec.status(reply(i));
            rec.levels(levels(i));
        }
        std::printf("record: %.2f us per status reply with its level reply (%lld events, %lld level rows)\n",
            ms(t) * 1000 / n, sink.events, sink.levels);
        // The average number of events that one status reply with its level reply produces.
        eventsPerReply = double(sink.events) / n;
    }
    // 1b. The writer thread's share: committing those events, with the text
    // index kept in step and, for comparison, without it.
    for (const bool indexed : { true, false }) {
        JournalStore store(indexed ? QStringLiteral("indexed") : QStringLiteral("plain"));
        if (!store.open(dir.filePath(indexed ? QStringLiteral("indexed.db") : QStringLiteral("plain.db"))))
            return 1;
        // Dropping these three triggers stops the text index from following inserts, deletes and
        // updates, which gives the figure without the index.
        if (!indexed)
            for (const char* trigger : { "events_text_insert", "events_text_delete", "events_text_update" })
                QSqlQuery(store.database()).exec(QStringLiteral("DROP TRIGGER ") + QLatin1String(trigger));
        const int n = 50000;
        std::vector<JournalEvent> batch(100);
        QElapsedTimer t;
        t.start();
        // 500 batches of 100 reuse one vector, overwriting its time and text each time; the text
        // cycles OUT1..OUT8 with k % 8 + 1, so k = 9 gives OUT2.
        for (int i = 0; i < n; i += 100) {
            for (int k = 0; k < 100; ++k) {
                batch[size_t(k)].timeMs = i + k;
                batch[size_t(k)].text = QStringLiteral("OUT%1: załączone").arg(k % 8 + 1);
            }
            store.write(batch, {});
        }
        // The per-event cost times the events per reply from part 1 gives the writer thread's cost
        // per status reply.
        const double perEvent = ms(t) * 1000 / n;
        const QString file = store.database().databaseName();
        std::printf("commit %s text index: %.1f us per event in batches of 100, %.3f us per status reply;"
                    " file %.1f MB\n",
            indexed ? "with" : "without", perEvent, perEvent * eventsPerReply,
            double(QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size()) / 1e6);
    }
    // 2. Handing events to the writer thread, and its commits.
    {
        Journal journal(dir.filePath(QStringLiteral("threaded.db")));
        JournalEvent e;
        e.timeMs = 1;
        e.text = QStringLiteral("OUT1: załączone");
        const int n = 100000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            journal.add(e);
        const double handed = ms(t);
        journal.waitWritten();
        std::printf(
            "journal: %.2f us per event on the caller's thread; %.1f ms until %d events were committed\n",
            handed * 1000 / n, ms(t), n);
    }
    // 3. A million events: writing, opening, the first page and each filter.
    const QString path = dir.filePath(JournalStore::FileName());
    {
        JournalStore store(QStringLiteral("fill"));
        if (!store.open(path))
            return 1;
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 365LL * 86400000;
        // The events are spread evenly over the past year. For the default million events, step =
        // 31,536,000,000 / 1,000,000 = 31,536 ms.
        const qint64 step = 365LL * 86400000 / total;
        const char* const words[]
            = { "OUT1: załączone", "IN2: naruszone", "TMP: otwarty", "FTB: słaba bateria" };
        QElapsedTimer t;
        t.start();
        std::vector<JournalEvent> batch;
        for (qint64 i = 0; i < total; ++i) {
            JournalEvent e;
            e.timeMs = start + i * step;
            e.controller = uint32_t(1000 + i % 3);
            e.code = JournalCode(1 + i % 17);
            // Every fourth event names a device, and the device cycles with i / 4 % 16. For
            // example, i = 28 gives slot 7, serial 500007 and "Czujka 7", which are the values the
            // device filters below look for.
            if (i % 4 == 0) {
                e.deviceKind = 1;
                e.slot = int(i / 4 % 16);
                e.deviceSerial = uint32_t(500000 + i / 4 % 16);
                e.deviceName = QStringLiteral("Czujka %1").arg(i / 4 % 16);
            }
            e.text = QString::fromUtf8(words[i % 4]);
            batch.push_back(e);
            // A batch is written every 10,000 events, and the rest is written on the last event,
            // so a total that is not a multiple of 10,000 still gets written in full.
            if (batch.size() == 10000 || i == total - 1) {
                store.write(batch, {});
                batch.clear();
            }
        }
        std::printf("fill: %lld events in %.0f ms\n", total, ms(t));
    }
    {
        const auto size = [&](const char* extra) { return QFileInfo(path + QLatin1String(extra)).size(); };
        JournalStore store(QStringLiteral("size"));
        double index = 0;
        // If the read-only open fails, the query runs on a default QSqlDatabase, exec fails and
        // the index size stays 0.
        QSqlQuery q(store.openReadOnly(path) ? store.database() : QSqlDatabase());
        if (q.exec(QStringLiteral("SELECT sum(length(block)) FROM events_text_data")) && q.next())
            index = q.value(0).toDouble() / 1e6;
        // Releases the result set before the store it reads from goes out of scope.
        q.finish();
        std::printf("file: %.1f MB with its write-ahead log, of which the text index %.1f MB\n",
            double(size("") + size("-wal")) / 1e6, index);
    }
    {
        QElapsedTimer t;
        // The timer starts before the open, so this figure covers opening the file and the first
        // unfiltered page of 200 rows.
        t.start();
        JournalStore reader(QStringLiteral("reader"));
        if (!reader.openReadOnly(path))
            return 1;
        const auto first = JournalQuery::Page(reader.database(), {}, 0, 200);
        std::printf("open and first page: %.1f ms (%zu rows)\n", ms(t), first.size());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        struct Case {
            const char* name;
            JournalFilter filter;
        };
        JournalFilter today, week, controller, tamper, device, serial, search, rare, named, shortText,
            shortRare, combined, deviceCapitals, polishCapitals;
        today.fromMs = now - 86400000;
        week.fromMs = now - 7 * 86400000LL;
        controller.controller = 1001;
        // The categories filter is a bit mask in which category k sits at bit k − 1.
        tamper.categories = 1u << (int(JournalCategory::Tamper) - 1);
        device.device = QStringLiteral("Czujka 7");
        deviceCapitals.device = QStringLiteral("CZUJKA 7");
        serial.device = QStringLiteral("500007");
        search.search = QStringLiteral("bateria");
        polishCapitals.search = QString::fromUtf8("ZAŁĄCZONE");
        rare.search = QStringLiteral("nic takiego");
        named.search = QStringLiteral("czujka 7");
        // Shorter than the index serves: read as before.
        shortText.search = QStringLiteral("TM");
        // Two characters that occur in none of the texts or device names written above, so the
        // scan finds nothing.
        shortRare.search = QStringLiteral("Q?");
        combined = week;
        combined.categories = tamper.categories;
        combined.search = QStringLiteral("TMP");
        const Case cases[] = { { "last 24 h", today }, { "7 days", week }, { "controller", controller },
            { "kind: tamper", tamper }, { "device by name", device },
            { "device by name, capitals", deviceCapitals }, { "device by serial", serial },
            { "search", search }, { "search, Polish capitals", polishCapitals },
            { "search found nowhere", rare }, { "search in device names", named },
            { "search, 2 characters", shortText }, { "search, 2 characters, nowhere", shortRare },
            { "7 days + tamper + search", combined } };
        for (const Case& c : cases) {
            QElapsedTimer f;
            f.start();
            const auto rows = JournalQuery::Page(reader.database(), c.filter, 0, 200);
            const double firstPage = ms(f);
            // The second page starts after the id of the first page's last row. f keeps running,
            // so subtracting firstPage leaves the second page's time alone.
            const auto next
                = rows.empty() ? rows : JournalQuery::Page(reader.database(), c.filter, rows.back().id, 200);
            std::printf("filter %-30s first page %7.1f ms, next page %6.1f ms (%zu + %zu rows)\n", c.name,
                firstPage, ms(f) - firstPage, rows.size(), next.size());
        }
    }
    // 4. Migrating that journal from the schema before the text index: the
    // writer thread's one-off work on the first start of this program.
    {
        JournalStore store(QStringLiteral("migrate"));
        if (!store.open(path))
            return 1;
        // These statements rewind the filled journal to the schema from before the text index
        // (user_version 2); the open that follows is timed as the migration.
        for (const char* sql : { "DROP TRIGGER events_text_insert", "DROP TRIGGER events_text_delete",
                 "DROP TRIGGER events_text_update", "DROP TABLE events_text", "PRAGMA user_version = 2" })
            QSqlQuery(store.database()).exec(QLatin1String(sql));
        // Closing the store means the next open starts from the rewound schema rather than from
        // the open connection.
        store.close();
        QElapsedTimer t;
        t.start();
        if (!store.open(path))
            return 1;
        std::printf("migration to the text index: %.0f ms for %lld events\n", ms(t), total);
    }
    return 0;
}
