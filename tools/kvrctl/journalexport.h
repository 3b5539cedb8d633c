#pragma once
// kvrctl journal export: what the journal page's filters select, as the
// page's CSV, read from the journal file without changing it.
#include "options.h"

// Writes the CSV to --output (or standard output); an exit status, with
// error set when it is not 0.
int ExportJournal(const CtlOptions& options, QString& error);
