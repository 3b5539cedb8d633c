#pragma once
// The event texts a journal page's model holds, top (newest) to bottom.
#include "status/journalmodel.h"

#include <QStringList>

inline QStringList JournalTexts(const JournalModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.rowAt(r).event.text;
    return out;
}
