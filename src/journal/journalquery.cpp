/*
 * Builds and runs the SQL behind the journal page. whereOf turns a JournalFilter into SQL terms
 * and bound values, and select adds newest-first order and a limit. Page and Newer add an id
 * bound, so paging seeks by id instead of counting an offset. A search of three or more code
 * points goes through the events_text trigram index when that table exists, and a contains term is
 * still applied to each candidate. Level rows are grouped into spans in SQL, and device names come
 * from the newest event that names each serial. ExportCsv walks Page 5000 rows at a time.
 */
#include "journal/journalquery.h"

#include "journal/journaltexts.h"

#include <QDateTime>
#include <QIODevice>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <limits>

namespace
{
// rowOf reads these columns by position, 0 through 8, so adding or moving a column means changing
// both places.
const char* const Columns = "events.id, events.time_ms, events.controller, events.code, events.device_kind,"
                            " events.slot, events.device_serial, events.device_name, events.text";

// The text index serves searches of at least three characters (its trigrams).
constexpr int IndexedSearchLength = 3;

struct Where {
    // With a search the index can serve, its candidates are walked newest
    // first and each event looked up by id; id bounds go to the index so a
    // page starts where the last one ended.
    QString from = QStringLiteral(" FROM events");
    QString id = QStringLiteral("events.id");
    // Terms and values are positional: the i-th ? across the AND-joined terms takes values[i]. The
    // category IN list is therefore built with its numbers inline and binds nothing.
    QStringList terms;
    QVariantList values;

    // Adds one term with one value. Terms holding two placeholders (device, search) push their
    // values directly instead.
    void add(const QString& term, const QVariant& value)
    {
        terms << term;
        values << value;
    }
};

// A term for "column holds part, letters of any case alike" and the value it
// binds. contains_nocase (added to every connection the journal opens) folds
// every letter's case; where a driver could not take it, LIKE folds A-Z, with
// '%', '_' and the escape itself taken as plain characters.
struct Contains {
    // True only when the filter has a device or search term and the connection answers a
    // contains_nocase call; otherwise the LIKE form is used.
    bool foldsAll = false;

    QString term(const char* column) const
    {
        return foldsAll ? QStringLiteral("contains_nocase(%1, ?)").arg(QLatin1String(column))
                        : QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
    }
    QString value(const QString& part) const
    {
        if (foldsAll)
            return part;
        QString p = part;
        // The backslash is escaped first, so the backslashes added for % and _ are not doubled
        // again. Example: 50%_a becomes %50\%\_a%.
        p.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        p.replace(QLatin1Char('%'), QLatin1String("\\%"));
        p.replace(QLatin1Char('_'), QLatin1String("\\_"));
        return QLatin1Char('%') + p + QLatin1Char('%');
    }
};

// Every distinct trigram of text, each a quoted FTS string: whatever the
// user typed is text to find, never query syntax. Events holding them all
// are candidates; the contains term beside it keeps exactly the rows a scan finds.
QString trigramQuery(const QString& text)
{
    // Slices by code point rather than UTF-16 unit, matching the length check in whereOf. Example:
    // abcd gives "abc" and "bcd"; aaaa gives "aaa" only once.
    const QList<uint> points = text.toUcs4();
    QStringList grams;
    for (qsizetype i = 0; i + IndexedSearchLength <= points.size(); ++i) {
        QString gram = QString::fromUcs4(
            reinterpret_cast<const char32_t*>(points.constData() + i), IndexedSearchLength);
        // A double quote inside a gram is doubled, so the quoted gram stays one literal FTS
        // string.
        gram.replace(QLatin1Char('"'), QLatin1String("\"\""));
        gram = QLatin1Char('"') + gram + QLatin1Char('"');
        if (!grams.contains(gram))
            grams << gram;
    }
    return grams.join(QLatin1Char(' '));
}

// The first id at or after a time: events go in in time order, so an id
// range stands for a time range and the newest-first walk stays on the
// table's own order.
qint64 firstIdFrom(QSqlDatabase db, qint64 ms)
{
    QSqlQuery q(db);
    // Ordered by time_ms, so it finds the first event in time. The +events.time_ms terms whereOf
    // adds beside each id bound still check the time itself.
    q.prepare(QStringLiteral("SELECT id FROM events WHERE time_ms >= ? ORDER BY time_ms LIMIT 1"));
    q.addBindValue(ms);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return -1; // none
}

// A file of an older schema read without migrating it (kvrctl) lacks the
// tables later steps added.
bool hasTable(QSqlDatabase db, const char* name)
{
    QSqlQuery q(db);
    // Matches any schema object of that name listed in sqlite_master, not only tables.
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"));
    q.addBindValue(QLatin1String(name));
    return q.exec() && q.next();
}

bool hasContainsNoCase(QSqlDatabase db)
{
    QSqlQuery q(db);
    // A probe: the statement runs only when contains_nocase is registered on this connection.
    return q.exec(QStringLiteral("SELECT contains_nocase('', '')"));
}

Where whereOf(QSqlDatabase db, const JournalFilter& f)
{
    Where w;
    const QString search = f.search.trimmed();
    const QString device = f.device.trimmed();
    // The probe runs only when a device or search term will need it.
    const Contains contains { (!search.isEmpty() || !device.isEmpty()) && hasContainsNoCase(db) };
    // With a short search or no events_text table, the query stays on events alone. CROSS JOIN
    // keeps SQLite from reordering the join, so the index is walked first and each event is
    // fetched by rowid.
    if (search.toUcs4().size() >= IndexedSearchLength && hasTable(db, "events_text")) {
        w.from = QStringLiteral(" FROM events_text CROSS JOIN events ON events.id = events_text.rowid");
        w.id = QStringLiteral("events_text.rowid");
        w.add(QStringLiteral("events_text MATCH ?"), trigramQuery(search));
    }
    // With no event at or after fromMs, the id bound becomes the largest qint64, so nothing
    // matches. The unary + keeps SQLite from using an index on time_ms for that term, so the id
    // order drives the walk.
    if (f.fromMs > 0) {
        const qint64 id = firstIdFrom(db, f.fromMs);
        w.add(w.id + QStringLiteral(" >= ?"), id < 0 ? std::numeric_limits<qint64>::max() : id);
        w.add(QStringLiteral("+events.time_ms >= ?"), f.fromMs);
    }
    // When no event lies at or after toMs, every stored id qualifies, so only the time term is
    // added.
    if (f.toMs > 0) {
        const qint64 id = firstIdFrom(db, f.toMs);
        if (id >= 0)
            w.add(w.id + QStringLiteral(" < ?"), id);
        w.add(QStringLiteral("+events.time_ms < ?"), f.toMs);
    }
    if (f.controller != 0)
        w.add(QStringLiteral("events.controller = ?"), qint64(f.controller));
    // Example: categories 0b101 (bits 0 and 2) gives events.category IN (1,3).
    if (f.categories != 0) {
        QStringList in;
        for (int c = 1; c <= JournalCategoryCount; ++c)
            if (f.categories >> (c - 1) & 1)
                in << QString::number(c);
        w.terms << QStringLiteral("events.category IN (%1)").arg(in.join(QLatin1Char(',')));
    }
    // A device text that parses as a number also matches by serial; otherwise -1 is bound in the
    // serial's place. With a devices table, names are matched there; without one, the event's own
    // device_name is matched.
    if (!device.isEmpty()) {
        bool isNumber = false;
        const qint64 serial = device.toLongLong(&isNumber);
        if (hasTable(db, "devices"))
            w.terms << QStringLiteral(
                "events.device_serial IN (SELECT serial FROM devices WHERE serial = ? OR %1)")
                           .arg(contains.term("name"));
        else
            w.terms << QStringLiteral("(events.device_serial = ? OR %1)")
                           .arg(contains.term("events.device_name"));
        w.values << (isNumber ? serial : qint64(-1)) << contains.value(device);
    }
    // The search matches either the event text or the device name, and the same value binds both
    // placeholders.
    if (!search.isEmpty()) {
        w.terms << QStringLiteral("(%1 OR %2)")
                       .arg(contains.term("events.text"), contains.term("events.device_name"));
        w.values << contains.value(search) << contains.value(search);
    }
    return w;
}

// Reads by position in Columns. Controller and serial arrive as 64-bit values and are narrowed to
// uint32_t.
JournalRow rowOf(const QSqlQuery& q)
{
    JournalRow r;
    r.id = q.value(0).toLongLong();
    JournalEvent& e = r.event;
    e.timeMs = q.value(1).toLongLong();
    e.controller = uint32_t(q.value(2).toLongLong());
    e.code = JournalCode(q.value(3).toInt());
    e.deviceKind = q.value(4).toInt();
    e.slot = q.value(5).toInt();
    e.deviceSerial = uint32_t(q.value(6).toLongLong());
    e.deviceName = q.value(7).toString();
    e.text = q.value(8).toString();
    return r;
}

// A failed prepare or exec returns no rows. A limit of 0 or less adds no LIMIT.
std::vector<JournalRow> select(QSqlDatabase db, const Where& w, int limit)
{
    std::vector<JournalRow> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ") + QLatin1String(Columns) + w.from;
    if (!w.terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + w.terms.join(QStringLiteral(" AND "));
    // Newest first by the same id column that the beforeId and afterId bounds compare.
    sql += QStringLiteral(" ORDER BY ") + w.id + QStringLiteral(" DESC");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    q.prepare(sql);
    // Binds in the order values were added, which is the order of the ? marks across the joined
    // terms.
    for (int i = 0; i < w.values.size(); ++i)
        q.bindValue(i, w.values[i]);
    if (!q.exec())
        return rows;
    while (q.next())
        rows.push_back(rowOf(q));
    return rows;
}
} // namespace

namespace JournalQuery
{
// The next page passes the last row's id as beforeId, so each page is a range seek. Example: a
// page ending at id 812 is followed by Page(db, filter, 812, limit), which reads ids below 812.
std::vector<JournalRow> Page(QSqlDatabase db, const JournalFilter& filter, qint64 beforeId, int limit)
{
    Where w = whereOf(db, filter);
    if (beforeId > 0)
        w.add(w.id + QStringLiteral(" < ?"), beforeId);
    return select(db, w, limit);
}

// The bound is always added, so afterId 0 returns all matching rows up to limit. The order is
// still newest first, so when more than limit rows are newer, the oldest of them are left out.
std::vector<JournalRow> Newer(QSqlDatabase db, const JournalFilter& filter, qint64 afterId, int limit)
{
    Where w = whereOf(db, filter);
    w.add(w.id + QStringLiteral(" > ?"), afterId);
    return select(db, w, limit);
}

std::vector<uint32_t> Controllers(QSqlDatabase db)
{
    std::vector<uint32_t> out;
    QSqlQuery q(db);
    // Controller 0, the not-yet-known serial, is left out.
    if (q.exec(QStringLiteral(
            "SELECT DISTINCT controller FROM events WHERE controller != 0 ORDER BY controller")))
        while (q.next())
            out.push_back(uint32_t(q.value(0).toLongLong()));
    return out;
}

LevelSpans LevelsAtMost(QSqlDatabase db, uint32_t deviceSerial, qint64 fromMs, qint64 toMs, int maxRows)
{
    LevelSpans out;
    // Start is rounded down and end rounded up to whole minutes, so a partly covered last minute
    // is included. Example: fromMs 90000 and toMs 150001 give minutes 1 to 3, exclusive.
    const qint64 from = fromMs / 60000, to = (toMs + 59999) / 60000;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT min(minute), max(minute) FROM levels"
                             " WHERE device_serial = ? AND minute >= ? AND minute < ?"));
    q.addBindValue(qint64(deviceSerial));
    q.addBindValue(from);
    q.addBindValue(to);
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return out;
    const qint64 first = q.value(0).toLongLong(), span = q.value(1).toLongLong() - first + 1;
    // Spans start at whole multiples, so a minute falls in the same span on
    // every reading; the first and last may be partly outside, hence maxRows - 1.
    const qint64 divisor = std::max(1, maxRows - 1);
    // Example: maxRows 100 over a span of 1000 minutes gives divisor 99 and 11 minutes per row.
    // That is at most 92 rows: 91 whole spans plus one straddling a boundary. maxRows of 1 or less
    // gives one minute per row.
    out.minutes = int(std::max<qint64>(1, (span + divisor - 1) / divisor));
    // Releases the first result before the same query object is prepared again.
    q.finish();
    // Integer division, minute / N * N, gives each span's first minute, and ORDER BY 5 sorts on
    // it. Taking min of mins, max of maxes and summing sums and counts keeps sum / count as the
    // span's average.
    q.prepare(
        QStringLiteral("SELECT controller, device_kind, slot, device_serial, minute / %1 * %1, min(min),"
                       " max(max), sum(sum), sum(count) FROM levels"
                       " WHERE device_serial = ? AND minute >= ? AND minute < ?"
                       " GROUP BY minute / %1 ORDER BY 5")
            .arg(out.minutes));
    q.addBindValue(qint64(deviceSerial));
    q.addBindValue(from);
    q.addBindValue(to);
    if (!q.exec())
        return out;
    while (q.next())
        out.rows.push_back({ uint32_t(q.value(0).toLongLong()), q.value(1).toInt(), q.value(2).toInt(),
            uint32_t(q.value(3).toLongLong()), q.value(4).toLongLong(), q.value(5).toInt(),
            q.value(6).toInt(), q.value(7).toLongLong(), q.value(8).toInt() });
    return out;
}

// With max() in the select, SQLite takes the bare kind and slot columns from each device's latest
// minute row.
std::vector<LevelDevice> LevelDevices(QSqlDatabase db)
{
    std::vector<LevelDevice> out;
    QSqlQuery q(db);
    if (!q.exec(
            QStringLiteral("SELECT device_serial, device_kind, slot, max(minute) FROM levels"
                           " WHERE device_serial != 0 GROUP BY device_serial ORDER BY device_kind, slot")))
        return out;
    while (q.next())
        out.push_back(
            { uint32_t(q.value(0).toLongLong()), q.value(1).toInt(), q.value(2).toInt(), QString() });
    QSqlQuery name(db);
    // One prepared query is rerun for each device. A device with no named event keeps an empty
    // name.
    name.prepare(QStringLiteral("SELECT device_name FROM events WHERE device_serial = ? AND device_name != "
                                "'' ORDER BY id DESC LIMIT 1"));
    for (LevelDevice& d : out) {
        name.bindValue(0, qint64(d.serial));
        if (name.exec() && name.next())
            d.name = name.value(0).toString();
    }
    return out;
}

// Example: a;b"c becomes "a;b""c".
QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString TimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

qint64 ExportCsv(QSqlDatabase db, const JournalFilter& filter, QIODevice& out)
{
    const QStringList header { QStringLiteral("Czas"), QStringLiteral("Kontroler"), QStringLiteral("Rodzaj"),
        QString::fromUtf8("Urządzenie"), QStringLiteral("Nr seryjny"), QStringLiteral("Nazwa"),
        QStringLiteral("Zdarzenie") };
    // If either the byte order mark or the header fails to go out in full, -1 is returned before
    // any row is written.
    if (out.write("\xEF\xBB\xBF") != 3
        || out.write((header.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8()) < 0)
        return -1;
    qint64 written = 0;
    qint64 before = 0;
    // Each page starts below the last id written, and the loop ends at an empty page. Each page is
    // one write, so a failure returns -1 with earlier pages already in out.
    for (;;) {
        const std::vector<JournalRow> rows = Page(db, filter, before, 5000);
        if (rows.empty())
            break;
        QByteArray chunk;
        for (const JournalRow& r : rows) {
            const JournalEvent& e = r.event;
            // The label leaves out the name, which has its own column. Controller 0 and serial 0
            // become empty fields.
            const QString device
                = e.deviceKind >= 0 ? DeviceLabelText(e.deviceKind, e.slot, QString()) : QString();
            const QStringList fields { TimeText(e.timeMs),
                e.controller ? QString::number(e.controller) : QString(), JournalCategoryText(e.category()),
                device, e.deviceSerial ? QString::number(e.deviceSerial) : QString(), e.deviceName, e.text };
            QStringList quoted;
            for (const QString& f : fields)
                quoted << CsvField(f);
            chunk += (quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8();
        }
        if (out.write(chunk) != chunk.size())
            return -1;
        written += qint64(rows.size());
        // Even when the index drives the query, the selected id is events.id, which the join makes
        // equal to the index rowid the next bound compares.
        before = rows.back().id;
    }
    return written;
}
} // namespace JournalQuery
