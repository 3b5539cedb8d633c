#pragma once
// The journal's database file: opened (or set aside and started anew when it
// cannot be used), brought to the current schema, written in transactions and
// pruned. Synchronous; one object per connection and thread.
#include "journal/journalevent.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <vector>

class JournalStore
{
public:
    // The schema this program writes; older files are migrated on opening.
    static constexpr int SchemaVersion = 3;
    static QString FileName() { return QStringLiteral("journal.db"); }

    // Busy: another program held the file longer than the wait; nothing
    // of the batch was kept and it may be written again.
    enum class WriteResult { Ok, DiskFull, Busy, Failed };

    explicit JournalStore(const QString& connectionName);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // Opens path for writing. A file that is not a usable journal is renamed
    // to a dated name beside it (setAsideName tells which) and a new one is
    // started. False when not even a new file could be made (error()).
    bool open(const QString& path);
    // Opens for reading only; never migrates, renames or creates.
    bool openReadOnly(const QString& path);
    void close();
    bool isOpen() const;
    QString error() const { return error_; }
    QString setAsideName() const { return setAside_; }
    QSqlDatabase database() const;

    // One transaction; all or nothing.
    WriteResult write(const std::vector<JournalEvent>& events, const std::vector<JournalLevelRow>& levels);
    // Removes events and level rows older than cutoffMs.
    bool prune(qint64 cutoffMs);

    // Schema steps up to version upTo on an open connection (tests make
    // older files with it).
    static bool Migrate(QSqlDatabase& db, int upTo, QString* error = nullptr);
    static int Version(QSqlDatabase& db);
    // The name a damaged file is set aside under: journal-YYYYMMDD-HHMMSS.damaged.db.
    static QString SetAsidePath(const QString& path, const QDateTime& when);

private:
    bool openAt(const QString& path);
    bool usable();

    QString connection_;
    QString error_;
    QString setAside_;
};
