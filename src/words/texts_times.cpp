/*
 * Builds the texts of configured times from two numbers and fixed unit words, padding each number
 * to two digits except the minutes of a siren time.
 */
#include "words/texts_times.h"

QString HoursWord()
{
    return QStringLiteral("godz.");
}
QString MinutesWord()
{
    return QStringLiteral("min.");
}
QString SecondsWord()
{
    return QStringLiteral("sek.");
}

namespace
{
// Pads to width 2 with leading zeros: 5 gives "05", 123 stays "123".
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

QString TimerText(int minutes, int seconds)
{
    return twoDigits(minutes) + u' ' + MinutesWord() + u' ' + twoDigits(seconds) + u' ' + SecondsWord();
}

QString LinkLossText(int hours, int minutes)
{
    return twoDigits(hours) + u' ' + HoursWord() + u' ' + twoDigits(minutes) + u' ' + MinutesWord();
}

QString SirenTimeText(int minutes, int seconds)
{
    return QString::number(minutes) + u' ' + MinutesWord() + u' ' + twoDigits(seconds) + u' ' + SecondsWord();
}
