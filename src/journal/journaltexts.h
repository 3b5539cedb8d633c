#pragma once
// The journal's own words: what an event says, the names of the event groups
// and what the user is told about the journal file. Device and event words
// come from the status panel's texts, so both say the same.
#include "journal/journalevent.h"

#include <QString>
#include <cstdint>

enum class JournalNotice { CannotOpen, SetAside, DiskFull, Busy, Dropped, WriteFailed };
QString JournalNoticeText(JournalNotice notice, const QString& detail);

// A damaged journal setting: its name, the stored text, the allowed range;
// the default is taken meanwhile.
QString JournalSettingProblemText(const QString& name, const QString& value, int min, int max);

// "Alarmy i wyjścia", "Usterki", ...
QString JournalCategoryText(JournalCategory category);

QString OutputEventText(int output, bool on); // output 0..7
QString InputEventText(int input, bool on); // input 0..1
QString SupplyEventText(uint16_t raw, bool low);
// "Czujka nr 3" + ", \"Kuchnia\"" when named.
QString DeviceLabelText(int kind, int slot, const QString& name);
// The device flags: tamper, battery (FTB), radio link (FTR), tamper memory.
QString DeviceFlagText(JournalCode code);
// Link and programming events; detail (a reason, the changes) follows.
QString LinkEventText(JournalCode code, const QString& detail = QString());

// Below this raw supply value the journal calls the supply low (11.0 V);
// back to normal only from LowSupplyRaw + SupplyHysteresis (11.3 V), so a
// supply hovering at the level does not fill the journal.
constexpr uint16_t LowSupplyRaw = 149;
constexpr uint16_t SupplyHysteresis = 4;
