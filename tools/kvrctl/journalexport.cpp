/*
 * Turns the command-line options into a journal filter, opens the journal file read-only and
 * writes the matching rows as CSV to a file or to standard output. filterOf checks the options in
 * a fixed order and stops at the first bad one, leaving a message that names the option.
 * ExportJournal then checks that the journal file and the output directory exist before it opens
 * anything. Output to a file goes through QSaveFile, so an existing file is replaced only by the
 * final commit. Every failure returns Exit::Usage with the error text set.
 */
#include "journalexport.h"

#include "config/settings.h"
#include "exitstatus.h"
#include "journal/journalquery.h"
#include "journal/journalstore.h"
#include "journal/journaltexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace
{
// --kind words, ASCII so they are easy to type; the page's own names work too.
struct KindWord {
    const char* word;
    JournalCategory category;
};
// The order here is the order kindWords lists them in. categoryOf scans it from the top, so the
// first matching entry wins.
const KindWord KindWords[] = {
    { "alarmy", JournalCategory::Alarm },
    { "usterki", JournalCategory::Trouble },
    { "sabotaz", JournalCategory::Tamper },
    { "radio", JournalCategory::Radio },
    { "programowanie", JournalCategory::Programming },
    { "polaczenie", JournalCategory::Link },
};

// Builds the list shown in the --kind error: the ASCII words joined by ", " in table order.
QString kindWords()
{
    QStringList words;
    for (const KindWord& k : KindWords)
        words << QLatin1String(k.word);
    return words.join(QStringLiteral(", "));
}

// Each entry is tried case-insensitively, first against its ASCII word and then against the
// category's display text. When nothing matches, category is left untouched.
bool categoryOf(const QString& word, JournalCategory& category)
{
    for (const KindWord& k : KindWords)
        if (word.compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0
            || word.compare(JournalCategoryText(k.category), Qt::CaseInsensitive) == 0) {
            category = k.category;
            return true;
        }
    return false;
}

// A local date, or a date and time to the minute or second. A date alone in
// --to means the whole of that day, so --from D --to D is one day.
bool timeOf(const QString& text, bool endOfDay, qint64& ms)
{
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        // A bare date is local midnight. With endOfDay it is midnight of the next day, so --to D
        // ends where day D+1 begins.
        ms = QDateTime(endOfDay ? date.addDays(1) : date, QTime(0, 0)).toMSecsSinceEpoch();
        return true;
    }
    // These formats are tried only when the text is not a bare date. Either a space or a T
    // separates date and time, seconds are optional, and the result is local time.
    for (const char* format :
        { "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-ddTHH:mm:ss" }) {
        const QDateTime when = QDateTime::fromString(t, QLatin1String(format));
        if (when.isValid()) {
            ms = when.toMSecsSinceEpoch();
            return true;
        }
    }
    return false;
}

// "today", or a number with m, h or d: the page's Dziś, 24 h and 7 dni.
bool sinceOf(const QString& text, const QDateTime& now, qint64& ms)
{
    // Lowercasing lets "Today" or "DZIŚ" match as well.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("today") || t == QString::fromUtf8("dziś") || t == QLatin1String("dzis")) {
        ms = QDateTime(now.date(), QTime(0, 0)).toMSecsSinceEpoch();
        return true;
    }
    // One to six digits, an optional single space, then the unit. "min" is minutes, the same as
    // "m".
    static const QRegularExpression span(QStringLiteral("^(\\d{1,6}) ?(m|min|h|d)$"));
    const QRegularExpressionMatch m = span.match(t);
    if (!m.hasMatch())
        return false;
    const qint64 unit = m.captured(2) == QLatin1String("d") ? 86400000
        : m.captured(2) == QLatin1String("h")               ? 3600000
                                                            : 60000;
    // For example, "24h" gives now minus 24 × 3,600,000 = 86,400,000 ms. A large span can land
    // before 1970; the clamp in filterOf turns that into a bound of 1.
    ms = now.toMSecsSinceEpoch() - m.captured(1).toLongLong() * unit;
    return true;
}

// The filter the options ask for; false with error saying which option and
// what was wrong. now fixes "today" and --since.
bool filterOf(const CtlOptions& o, const QDateTime& now, JournalFilter& f, QString& error)
{
    // The filter is reset first, so a caller's earlier filter leaks nothing into this one.
    f = JournalFilter();
    // Both options set fromMs, so they are refused together before either is parsed.
    if (!o.since.isEmpty() && !o.from.isEmpty()) {
        error = QString::fromUtf8("--since i --from wykluczają się: podaj jedno z nich");
        return false;
    }
    if (!o.from.isEmpty() && !timeOf(o.from, false, f.fromMs)) {
        error = QString::fromUtf8("--from %1: oczekiwano daty RRRR-MM-DD albo RRRR-MM-DD GG:MM[:SS]")
                    .arg(o.from);
        return false;
    }
    if (!o.to.isEmpty() && !timeOf(o.to, true, f.toMs)) {
        error = QString::fromUtf8("--to %1: oczekiwano daty RRRR-MM-DD albo RRRR-MM-DD GG:MM[:SS]").arg(o.to);
        return false;
    }
    if (!o.since.isEmpty() && !sinceOf(o.since, now, f.fromMs)) {
        error = QString::fromUtf8("--since %1: oczekiwano today albo liczby z m, h lub d (np. 30m, 24h, 7d)")
                    .arg(o.since);
        return false;
    }
    // A bound of 0 would mean no bound at all.
    if ((!o.from.isEmpty() || !o.since.isEmpty()) && f.fromMs <= 0)
        f.fromMs = 1;
    if (!o.to.isEmpty() && f.toMs <= 0) {
        error = QString::fromUtf8("--to %1: data sprzed roku 1970").arg(o.to);
        return false;
    }
    // This applies only when there is an upper bound. --from D --to D passes: it runs from
    // midnight of D to midnight of D+1.
    if (f.toMs > 0 && f.fromMs >= f.toMs) {
        error = QString::fromUtf8("początek zakresu czasu nie jest wcześniejszy niż jego koniec (--to)");
        return false;
    }
    if (!o.controller.isEmpty()) {
        bool ok = false;
        const qulonglong serial = o.controller.trimmed().toULongLong(&ok);
        // Zero and anything wider than 32 bits are refused, so the narrowing below keeps the whole
        // value.
        if (!ok || serial == 0 || serial > 0xFFFFFFFFull) {
            error = QString::fromUtf8("--controller %1: oczekiwano numeru seryjnego kontrolera (liczby)")
                        .arg(o.controller);
            return false;
        }
        f.controller = uint32_t(serial);
    }
    f.device = o.device;
    if (!o.kind.isEmpty()) {
        // Every comma-separated item must name a kind. An empty item, as from a trailing comma,
        // goes through categoryOf like any other item.
        for (const QString& word : o.kind.split(QLatin1Char(','))) {
            JournalCategory category;
            if (!categoryOf(word.trimmed(), category)) {
                error = QString::fromUtf8("--kind %1: nieznany rodzaj zdarzeń; znane: %2")
                            .arg(word.trimmed(), kindWords());
                return false;
            }
            // Category value n sets bit n-1, so a category with value 3 adds mask 4. Naming a kind
            // twice sets the same bit again.
            f.categories |= 1u << (int(category) - 1);
        }
    }
    f.search = o.search;
    return true;
}

// --journal, else the program's own journal in the data folder.
QString journalPathOf(const CtlOptions& o)
{
    // Given as written, with no existence check here; ExportJournal checks it.
    if (!o.journal.isEmpty())
        return o.journal;
    // SetUpFolders comes before DataFolder, as in the session constructor.
    Settings settings;
    settings.SetUpFolders();
    return QDir(settings.DataFolder()).filePath(JournalStore::FileName());
}
} // namespace

int ExportJournal(const CtlOptions& o, QString& error)
{
    JournalFilter filter;
    // The clock is read once, so "today" and --since measure from the same instant.
    if (!filterOf(o, QDateTime::currentDateTime(), filter, error))
        return Exit::Usage;
    const QString path = journalPathOf(o);
    // A missing journal gets its own explanatory message here, before the store is asked to open
    // anything.
    if (!QFileInfo(path).isFile()) {
        error = QString::fromUtf8("%1: nie ma pliku dziennika (dziennik zapisuje okno programu, gdy jest"
                                  " połączone z kontrolerem; inny plik: --journal PLIK)")
                    .arg(path);
        return Exit::Usage;
    }
    // No --output, or "-", means standard output.
    const bool toFile = !o.output.isEmpty() && o.output != QLatin1String("-");
    if (toFile && !QFileInfo(o.output).absoluteDir().exists()) {
        error = QString::fromUtf8("%1: nie ma takiego katalogu").arg(o.output);
        return Exit::Usage;
    }
    JournalStore store(QStringLiteral("kvrctl-journal"));
    if (!store.openReadOnly(path)) {
        // A failed open with no error text from the store is reported as "not a journal file".
        error = store.error().trimmed().isEmpty()
            ? QString::fromUtf8("%1: to nie jest plik dziennika").arg(path)
            : QString::fromUtf8("%1: nie można odczytać dziennika (%2)").arg(path, store.error().trimmed());
        return Exit::Usage;
    }
    // Written whole or not at all: an existing file stays until the new one is complete.
    QSaveFile file(o.output);
    QFile out;
    QIODevice* device = &out;
    if (toFile) {
        if (!file.open(QIODevice::WriteOnly)) {
            error = QString::fromUtf8("%1: nie można zapisać pliku (%2)").arg(o.output, file.errorString());
            return Exit::Usage;
        }
        device = &file;
    } else if (!out.open(stdout, QIODevice::WriteOnly)) {
        error = QString::fromUtf8("nie można pisać na standardowe wyjście");
        return Exit::Usage;
    }
    // A negative result means the export failed. With a file, the QSaveFile's error text says why.
    if (JournalQuery::ExportCsv(store.database(), filter, *device) < 0) {
        error = toFile
            ? QString::fromUtf8("%1: nie można zapisać pliku (%2)").arg(o.output, file.errorString())
            : QString::fromUtf8("nie można pisać na standardowe wyjście");
        return Exit::Usage;
    }
    // Commit puts the new file in place. On any earlier return the uncommitted QSaveFile is
    // discarded and the old file stays.
    if (toFile && !file.commit()) {
        error = QString::fromUtf8("%1: nie można zapisać pliku (%2)").arg(o.output, file.errorString());
        return Exit::Usage;
    }
    return Exit::Ok;
}
