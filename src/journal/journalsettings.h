#pragma once
// The journal's settings: "Dziennik" (0 switches recording off, 1 on) and
// "DziennikDni" (how many days events are kept). A damaged stored value is
// said in problems and its default taken.
#include "journal/journal.h"

#include <QStringList>

class Settings;

struct JournalSettings {
    static constexpr int MinRetentionDays = 1;
    static constexpr int MaxRetentionDays = 3650; // ten years
    bool enabled = true;
    int retentionDays = Journal::DefaultRetentionDays;
    QStringList problems;

    static JournalSettings read(const Settings& settings);
    void write(Settings& settings) const;
};
