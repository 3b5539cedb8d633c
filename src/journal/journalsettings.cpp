/*
 * Reads and writes the journal's two stored settings, checking each value read against its range.
 * A missing value quietly gives the default, while an unreadable or out-of-range one adds a
 * problem text and also gives the default.
 */
#include "journal/journalsettings.h"

#include "config/settings.h"
#include "journal/journaltexts.h"

#include <optional>

namespace
{
const QString EnabledSetting = QStringLiteral("Dziennik");
const QString RetentionSetting = QStringLiteral("DziennikDni");

// The stored number when it is one within [min, max]; a missing value is
// the default without a word.
std::optional<int> number(
    const Settings& settings, const QString& name, int min, int max, QStringList& problems)
{
    const QString text = settings.ReadSetting(Settings::Key(), name).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Base 10 only, so "0x1" or "1.5" is reported as damaged.
    const int value = text.toInt(&ok, 10);
    if (ok && value >= min && value <= max)
        return value;
    problems << JournalSettingProblemText(name, text, min, max);
    return std::nullopt;
}
} // namespace

JournalSettings JournalSettings::read(const Settings& settings)
{
    JournalSettings s;
    // Only 0 or 1 are accepted; "2" is reported and recording stays on.
    s.enabled = number(settings, EnabledSetting, 0, 1, s.problems).value_or(1) != 0;
    s.retentionDays = number(settings, RetentionSetting, MinRetentionDays, MaxRetentionDays, s.problems)
                          .value_or(Journal::DefaultRetentionDays);
    return s;
}

void JournalSettings::write(Settings& settings) const
{
    settings.WriteSettingInt(Settings::Key(), EnabledSetting, enabled ? 1 : 0);
    settings.WriteSettingInt(Settings::Key(), RetentionSetting, retentionDays);
}
