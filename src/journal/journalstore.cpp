#include "journal/journalstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <sqlite3.h>

namespace
{
// Each step takes the schema from its index to index + 1; steps never change
// once released, so a file of any older version reaches the current one.
const char* const Steps[][10] = {
    // 1: events.
    { "CREATE TABLE events (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, controller INTEGER NOT NULL,"
      " category INTEGER NOT NULL, code INTEGER NOT NULL, device_kind INTEGER NOT NULL DEFAULT -1,"
      " slot INTEGER NOT NULL DEFAULT -1, device_serial INTEGER NOT NULL DEFAULT 0,"
      " device_name TEXT NOT NULL DEFAULT '', text TEXT NOT NULL)",
        "CREATE INDEX events_time ON events(time_ms)", nullptr },
    // 2: radio levels per device and minute; indexes for the page's filters.
    { "CREATE TABLE levels (controller INTEGER NOT NULL, device_kind INTEGER NOT NULL, slot INTEGER NOT NULL,"
      " device_serial INTEGER NOT NULL, minute INTEGER NOT NULL, min INTEGER NOT NULL, max INTEGER NOT NULL,"
      " sum INTEGER NOT NULL, count INTEGER NOT NULL,"
      " PRIMARY KEY (controller, device_kind, slot, minute))",
        "CREATE INDEX levels_minute ON levels(minute)",
        "CREATE INDEX levels_serial ON levels(device_serial, minute)",
        "CREATE INDEX events_controller ON events(controller)",
        "CREATE INDEX events_category ON events(category)",
        "CREATE INDEX events_serial ON events(device_serial)",
        // Every name a device was journalled under: the device filter looks
        // here instead of reading every event.
        "CREATE TABLE devices (serial INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY (serial, name))",
        "INSERT OR IGNORE INTO devices SELECT DISTINCT device_serial, device_name FROM events"
        " WHERE device_serial != 0",
        nullptr },
    // 3: a trigram index of the searched texts, so a search does not read
    // every event. Without positions (detail=none) it is a fraction of the
    // size; the search checks each candidate against the text anyway. The
    // triggers keep it in step inside the writer's and the pruning's own
    // transactions.
    { "CREATE VIRTUAL TABLE events_text USING fts5(text, device_name, content='events', content_rowid='id',"
      " tokenize='trigram', detail=none)",
        "CREATE TRIGGER events_text_insert AFTER INSERT ON events BEGIN"
        " INSERT INTO events_text (rowid, text, device_name) VALUES (new.id, new.text, new.device_name); END",
        "CREATE TRIGGER events_text_delete AFTER DELETE ON events BEGIN"
        " INSERT INTO events_text (events_text, rowid, text, device_name)"
        " VALUES ('delete', old.id, old.text, old.device_name); END",
        "CREATE TRIGGER events_text_update AFTER UPDATE OF text, device_name ON events BEGIN"
        " INSERT INTO events_text (events_text, rowid, text, device_name)"
        " VALUES ('delete', old.id, old.text, old.device_name);"
        " INSERT INTO events_text (rowid, text, device_name) VALUES (new.id, new.text, new.device_name); END",
        "INSERT INTO events_text (events_text) VALUES ('rebuild')", nullptr },
};
static_assert(std::size(Steps) == JournalStore::SchemaVersion);

bool exec(QSqlDatabase& db, const QString& sql, QString* error = nullptr)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// A null text would be stored as NULL.
QString notNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// What contains_nocase looks for, prepared once per query.
struct Needle {
    QString text;
    // Lower-case bytes, when they can be compared with the UTF-8 text byte by
    // byte: ASCII without k and s, the only ASCII letters that a letter
    // outside ASCII folds to (the Kelvin sign, the long s).
    QByteArray ascii;
    bool bytewise = false;

    explicit Needle(const QByteArray& utf8)
        : text(QString::fromUtf8(utf8))
        , ascii(utf8)
    {
        bytewise = true;
        for (char& c : ascii) {
            c = asciiLower(c);
            bytewise = bytewise && uchar(c) < 0x80 && c != 'k' && c != 's';
        }
    }

    bool foundIn(const char* utf8, int size) const
    {
        if (!bytewise)
            return QString::fromUtf8(utf8, size).contains(text, Qt::CaseInsensitive);
        const int n = int(ascii.size());
        for (int i = 0; i + n <= size; ++i) {
            int j = 0;
            while (j < n && asciiLower(utf8[i + j]) == ascii[j])
                ++j;
            if (j == n)
                return true;
        }
        return false;
    }
};

// contains_nocase(text, part): whether text holds part with letters of any
// case alike, Polish ones too; SQLite's LIKE and lower() fold only A-Z.
void containsNoCase(sqlite3_context* context, int, sqlite3_value** args)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const int textBytes = sqlite3_value_bytes(args[0]);
    const auto* part = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    if (!text || !part) {
        sqlite3_result_null(context);
        return;
    }
    // The part is the same for every row of a query: prepared once.
    const auto* kept = static_cast<const Needle*>(sqlite3_get_auxdata(context, 1));
    std::optional<Needle> local;
    if (!kept) {
        const QByteArray utf8(part, sqlite3_value_bytes(args[1]));
        local.emplace(utf8);
        sqlite3_set_auxdata(context, 1, new Needle(utf8), [](void* p) { delete static_cast<Needle*>(p); });
    }
    sqlite3_result_int(context, (kept ? *kept : *local).foundIn(text, textBytes));
}

// Adds the journal's own SQL functions to a connection. The driver hands out
// its SQLite handle; it is used only when the driver runs the same SQLite
// build this program links (a driver may carry its own copy), else queries
// keep LIKE.
void addFunctions(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    QSqlQuery q(db);
    if (!connection || !q.exec(QStringLiteral("SELECT sqlite_source_id()")) || !q.next()
        || q.value(0).toString() != QLatin1String(sqlite3_sourceid()))
        return;
    q.finish();
    sqlite3_create_function_v2(connection, "contains_nocase", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        containsNoCase, nullptr, nullptr, nullptr);
}

bool isDiskFull(const QSqlError& e)
{
    // SQLITE_FULL, also as an extended code.
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xFF) == 13;
}

bool isBusy(const QSqlError& e)
{
    // SQLITE_BUSY or SQLITE_LOCKED, also as extended codes.
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xFF) == 5 || (code & 0xFF) == 6);
}
} // namespace

JournalStore::JournalStore(const QString& connectionName)
    : connection_(connectionName)
{
}

JournalStore::~JournalStore()
{
    close();
}

QSqlDatabase JournalStore::database() const
{
    return QSqlDatabase::database(connection_, false);
}

bool JournalStore::isOpen() const
{
    return QSqlDatabase::contains(connection_) && database().isOpen();
}

void JournalStore::close()
{
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

int JournalStore::Version(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool JournalStore::Migrate(QSqlDatabase& db, int upTo, QString* error)
{
    const int from = Version(db);
    if (from < 0) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (int v = from; v < upTo && v < SchemaVersion; ++v) {
        if (!db.transaction()) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
        bool ok = true;
        for (const char* const* s = Steps[v]; ok && *s; ++s)
            ok = exec(db, QString::fromLatin1(*s), error);
        ok = ok && exec(db, QStringLiteral("PRAGMA user_version = %1").arg(v + 1), error);
        if (ok && !db.commit()) {
            ok = false;
            if (error)
                *error = db.lastError().text();
        }
        if (!ok) {
            db.rollback();
            return false;
        }
    }
    return true;
}

QString JournalStore::SetAsidePath(const QString& path, const QDateTime& when)
{
    const QFileInfo fi(path);
    return fi.dir().filePath(
        QStringLiteral("%1-%2.damaged.%3")
            .arg(fi.completeBaseName(), when.toString(QStringLiteral("yyyyMMdd-HHmmss")), fi.suffix()));
}

bool JournalStore::openAt(const QString& path)
{
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path);
    // A writer holding the file must not turn a read into an error at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        error_ = db.lastError().text();
        return false;
    }
    addFunctions(db);
    return true;
}

bool JournalStore::usable()
{
    QSqlDatabase db = database();
    QString why;
    // Reading the schema is what fails first on a file that is not a database.
    if (!exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &why)) {
        error_ = why;
        return false;
    }
    const int version = Version(db);
    if (version > SchemaVersion) {
        error_ = QStringLiteral("schema %1 is newer than %2").arg(version).arg(SchemaVersion);
        return false;
    }
    QSqlQuery wal(db);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next()
        || wal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        error_ = wal.lastError().text();
        return false;
    }
    // An unfinished statement would hold the file against the migration's commit.
    wal.finish();
    // Committed transactions survive a killed program; a power cut may lose
    // the last ones, never the file.
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (!Migrate(db, SchemaVersion, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

bool JournalStore::open(const QString& path)
{
    setAside_.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (openAt(path) && usable())
        return true;
    close();
    // A newer program's journal is not ours to set aside, nor is a good file
    // that an SQLite without the text index (FTS5, trigram) cannot migrate.
    if (error_.startsWith(QLatin1String("schema ")) || error_.contains(QLatin1String("no such module"))
        || error_.contains(QLatin1String("no such tokenizer"))
        || (QFileInfo::exists(path) && !QFileInfo(path).isFile()))
        return false;
    const QString aside = SetAsidePath(path, QDateTime::currentDateTime());
    if (QFile::exists(path) && !QFile::rename(path, aside)) {
        error_ = QStringLiteral("cannot rename %1").arg(path);
        return false;
    }
    for (const char* extra : { "-wal", "-shm" }) {
        const QString p = path + QLatin1String(extra);
        if (QFile::exists(p) && !QFile::rename(p, aside + QLatin1String(extra)))
            QFile::remove(p);
    }
    if (QFile::exists(aside))
        setAside_ = aside;
    return openAt(path) && usable();
}

bool JournalStore::openReadOnly(const QString& path)
{
    close();
    if (!QFileInfo::exists(path)) {
        error_ = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open() || Version(db) < 1) {
        error_ = db.lastError().text();
        close();
        return false;
    }
    addFunctions(db);
    return true;
}

JournalStore::WriteResult JournalStore::write(
    const std::vector<JournalEvent>& events, const std::vector<JournalLevelRow>& levels)
{
    if (events.empty() && levels.empty())
        return WriteResult::Ok;
    QSqlDatabase db = database();
    const auto failed = [&](const QSqlError& e) {
        error_ = e.text();
        db.rollback();
        return isDiskFull(e) ? WriteResult::DiskFull
            : isBusy(e)      ? WriteResult::Busy
                             : WriteResult::Failed;
    };
    if (!db.transaction())
        return failed(db.lastError());
    QSqlQuery q(db);
    if (!events.empty()) {
        q.prepare(QStringLiteral("INSERT INTO events (time_ms, controller, category, code, device_kind, slot,"
                                 " device_serial, device_name, text) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (const JournalEvent& e : events) {
            q.bindValue(0, e.timeMs);
            q.bindValue(1, qint64(e.controller));
            q.bindValue(2, int(e.category()));
            q.bindValue(3, int(e.code));
            q.bindValue(4, e.deviceKind);
            q.bindValue(5, e.slot);
            q.bindValue(6, qint64(e.deviceSerial));
            q.bindValue(7, notNull(e.deviceName));
            q.bindValue(8, notNull(e.text));
            if (!q.exec())
                return failed(q.lastError());
        }
    }
    QSqlQuery device(db);
    device.prepare(QStringLiteral("INSERT OR IGNORE INTO devices (serial, name) VALUES (?, ?)"));
    uint32_t lastSerial = 0;
    QString lastName;
    for (const JournalEvent& e : events) {
        if (e.deviceSerial == 0 || (e.deviceSerial == lastSerial && e.deviceName == lastName))
            continue;
        lastSerial = e.deviceSerial;
        lastName = e.deviceName;
        device.bindValue(0, qint64(e.deviceSerial));
        device.bindValue(1, notNull(e.deviceName));
        if (!device.exec())
            return failed(device.lastError());
    }
    if (!levels.empty()) {
        // A minute written in two parts (a restart within it) is merged.
        q.prepare(QStringLiteral(
            "INSERT INTO levels (controller, device_kind, slot, device_serial, minute, min, max, sum, count)"
            " VALUES (?,?,?,?,?,?,?,?,?) ON CONFLICT (controller, device_kind, slot, minute) DO UPDATE SET"
            " min = min(min, excluded.min), max = max(max, excluded.max), sum = sum + excluded.sum,"
            " count = count + excluded.count, device_serial = excluded.device_serial"));
        for (const JournalLevelRow& r : levels) {
            q.bindValue(0, qint64(r.controller));
            q.bindValue(1, r.deviceKind);
            q.bindValue(2, r.slot);
            q.bindValue(3, qint64(r.deviceSerial));
            q.bindValue(4, r.minute);
            q.bindValue(5, r.min);
            q.bindValue(6, r.max);
            q.bindValue(7, r.sum);
            q.bindValue(8, r.count);
            if (!q.exec())
                return failed(q.lastError());
        }
    }
    if (!db.commit())
        return failed(db.lastError());
    return WriteResult::Ok;
}

bool JournalStore::prune(qint64 cutoffMs)
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM events WHERE time_ms < ?"));
    q.addBindValue(cutoffMs);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    q.prepare(QStringLiteral("DELETE FROM levels WHERE minute < ?"));
    // A minute goes once all of it is older than the cutoff.
    q.addBindValue(cutoffMs / 60000);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}
