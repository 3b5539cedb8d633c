#pragma once
// kvrctl journal export: what the journal page's filters select, as the
// page's CSV, read from the journal file without changing it.
#include "journal/journalquery.h"
#include "options.h"

#include <QDateTime>

// The filter the options ask for; false with error saying which option and
// what was wrong. now fixes "today" and --since.
bool JournalFilterOf(const CtlOptions& options, const QDateTime& now, JournalFilter& filter, QString& error);

// The journal file the options name: --journal, else the program's own in
// the data folder.
QString JournalPathOf(const CtlOptions& options);

// Writes the CSV to --output (or standard output); an exit status, with
// error set when it is not 0.
int ExportJournal(const CtlOptions& options, QString& error);
