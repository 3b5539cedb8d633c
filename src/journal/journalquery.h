#pragma once
// Reading the journal as the page shows it: filtered pages of events, newest
// first, fetched by id so a million rows cost no more than two hundred; the
// level minutes of one device; and the CSV export of what a filter shows.
#include "journal/journalevent.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

class QIODevice;

struct JournalFilter {
    qint64 fromMs = 0; // 0 = no lower bound
    qint64 toMs = 0; // exclusive; 0 = no upper bound
    uint32_t controller = 0; // 0 = every controller
    QString device; // a name (part of it) or a serial number
    uint32_t categories = 0; // bit (category - 1); 0 = every kind
    // Part of the event's text or the device's name, letters A-Z in either
    // case, every other character as typed.
    QString search;
};

struct JournalRow {
    qint64 id = 0;
    JournalEvent event;
};

namespace JournalQuery
{
// Events matching filter with an id below beforeId (0 = from the newest),
// newest first, at most limit of them.
std::vector<JournalRow> Page(QSqlDatabase db, const JournalFilter& filter, qint64 beforeId, int limit);
// Events matching filter with an id above afterId, newest first.
std::vector<JournalRow> Newer(QSqlDatabase db, const JournalFilter& filter, qint64 afterId, int limit);
// Serial numbers of the controllers in the journal, in order.
std::vector<uint32_t> Controllers(QSqlDatabase db);
// The level minutes of a device (by serial) in [fromMs, toMs), oldest first,
// as at most maxRows rows: a long time is read as spans of so many
// minutes each (weakest, strongest, sums of the span), so a year of minutes
// never comes into memory at once. Each row's minute is its span's first.
struct LevelSpans {
    std::vector<JournalLevelRow> rows;
    int minutes = 1; // per row
};
LevelSpans LevelsAtMost(QSqlDatabase db, uint32_t deviceSerial, qint64 fromMs, qint64 toMs, int maxRows);
// The devices with level rows: (serial, kind, slot), most recent name of each.
struct LevelDevice {
    uint32_t serial = 0;
    int kind = 0;
    int slot = 0;
    QString name;
};
std::vector<LevelDevice> LevelDevices(QSqlDatabase db);

// Every event the filter shows as CSV: UTF-8 with a byte order mark (so
// spreadsheets recognise it), ';' between fields, a header line, newest
// first. Returns the number of rows written, -1 when writing failed.
qint64 ExportCsv(QSqlDatabase db, const JournalFilter& filter, QIODevice& out);
// One field as CSV: quoted when it holds ';', '"' or a line break.
QString CsvField(const QString& text);
// "2026-12-13 14:05:09.123" in local time.
QString TimeText(qint64 ms);
} // namespace JournalQuery
